// Putting many new files on disk with one flush of their file system.
#pragma once

namespace zimbrel::platforma {

// Writes every file of the file system that holds the open descriptor `uchwyt` to the disk and
// waits for it (syncfs): one call for many new files instead of an fsync of each. False, with
// errno set, when it fails (a write error of any of its files may make it fail); the caller then
// flushes each file on its own.
bool utrwalSystemPlikow(int uchwyt);

}  // namespace zimbrel::platforma
