// Copying an application bundle as the file manager does: the items with their metadata.
#pragma once

#include <string>

namespace zimbrel::platforma {

// Copies the tree at `zrodlo` to `cel`, which must not exist yet: folders, regular files and
// symbolic links (as links, never followed), each with its permission bits, its access and
// modification times and its extended attributes (the "user." ones an unprivileged program
// keeps; a target file system without them is no failure). Every regular file is flushed to
// disk before its folder is finished; a file's blocks are shared with the original where the file
// system can. False on the first failure, and for any other kind of
// item (device, pipe, socket); what was copied so far is left for the caller to remove.
bool kopiujPakiet(const std::string& zrodlo, const std::string& cel);

}  // namespace zimbrel::platforma
