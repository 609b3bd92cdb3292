// Where the rebuild builds its copies and which names are its own: rules over the two manifests
// alone, with nothing read from the disk.
#pragma once

#include <sys/types.h>

#include <string>

#include "release/spis.h"

namespace zimbrel {

// Permission bits of a game file: executables of an application bundle get 0755, others 0644.
mode_t trybPliku(const std::string& sciezka);

// The first folder on the way to `sciezka` that the installed manifest `stary` has as a file
// and the target `mapa` drops; empty when there is none. Until the new copies move into place
// that file stands where the folder must be, so the copies below it are built in a stand-in
// folder beside it (unless it is a folder on the disk already, which the caller asks).
std::string zajetyFolder(const std::string& sciezka, const Spis& stary, const Spis& mapa);

// Where the new copy of `sciezka` is built, relative to the game folder: P + ".nowy", or inside
// the stand-in folder of the file `zajety` that stands where a folder must be.
std::string sciezkaKopii(const std::string& sciezka, const std::string& zajety);

// True when `spis` lists a path below the folder `sciezka`.
bool folderSpisu(const Spis& spis, const std::string& sciezka);

// True when `nazwa` (relative to the game folder) is one the rebuild makes for a path of the
// installed manifest `stary` or the target `mapa`: its copy P + ".nowy", a stand-in folder
// P + ".nowy" of a file, or anything inside such a folder on the way to a copy. Leftovers of such
// names are the rebuild's own and may go; manifest paths never have them.
bool wlasnaNazwa(const Spis& stary, const Spis& mapa, const std::string& nazwa);

}  // namespace zimbrel
