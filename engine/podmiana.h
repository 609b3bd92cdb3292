// The commit of a rebuild: the checked copies moved into place, and what the target drops
// removed. Every step reaches its folder through descriptors, never through a link.
#pragma once

#include <string>
#include <vector>

#include "engine/odbudowa.h"

namespace zimbrel {

// Moves every checked copy into place after deleting ".stan": first each stand-in folder of
// `zajete` over the dropped file it replaces, then every copy over its file, clearing a folder
// of the installed release that the target turns into a file (its dropped files and the
// rebuild's leftovers go, then the folders they leave empty; anything else keeps it). The copies
// move side by side on a few threads in blocks of consecutive paths (no target path lies below one
// whose folder is cleared, so no block moves into a folder another clears); once a move fails, no
// path after it starts moving while every path before it still does, so the first failure in path
// order is the one reported. graDziala when the game runs (nothing moved), bladPlikow after a
// failed move (logged "nie można podmienić P, błąd E"), else gotowe.
Stan podmien(const Odbudowa& o, const std::vector<std::string>& zajete);

// Deletes every file the target drops, unless it is one of the target's files under another
// name, and the rebuild's copy of it left by an earlier run; errors are ignored and emptied
// folders stay.
void usunUpuszczone(const Odbudowa& o);

}  // namespace zimbrel
