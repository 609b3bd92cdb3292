// The file a lock is held on: opened so that nothing at its path can hang, redirect or unlock it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "shared/deskryptor.h"

namespace zimbrel::platforma {

// A lock file opened for flock, and whether something else had to give way to it.
struct PlikBlokady {
    Deskryptor plik;          // closed when no lockable file could be had
    bool zastapiony = false;  // a link, pipe, device, socket or folder stood at the path
};

// Opens the lock file `sciezka`, created with `tryb` when missing, never through a link and
// never blocking. Whatever else stands at the path is removed first and a regular file made in
// its place; that look and replacement happen under a short lock of the parent folder (waited
// for at most 1 s), so two processes that find the path so never replace each other's lock
// file, and a regular file there is never replaced. Where the file cannot be written (a
// read-only volume) it is opened for reading, which locks as well.
PlikBlokady otworzPlikBlokady(const std::string& sciezka, mode_t tryb);

// Replaces the content of the lock file `fd` with this process's id and a line feed; false when
// not all of it was written.
bool zapiszWlasciciela(int fd);

// The process id the lock file `fd` names (decimal, optionally followed by a line feed).
std::optional<std::int32_t> czytajWlasciciela(int fd);

}  // namespace zimbrel::platforma
