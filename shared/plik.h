// Whole-file reads and atomic writes that say why they failed, and the folders on the way.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace zimbrel {

// Creates `folder` with every missing intermediate folder; a failure is ignored (the next file
// operation then fails on its own).
void utworzFoldery(const std::string& folder);

// The folder part of `sciezka` (everything before its last "/"), empty when there is none.
std::string folderNadrzedny(const std::string& sciezka);

// Why `czytajCalyPlik` gave nothing.
struct BladOdczytu {
    enum Co { otwarcie, nieZwykly, zaDuzy, czytanie } co = otwarcie;
    int errnoBledu = 0;        // for otwarcie and czytanie; 0 when the file shrank while read
    std::int64_t rozmiar = 0;  // for zaDuzy
};

// No limit on the size of a file read whole.
inline constexpr std::int64_t bezLimitu = std::numeric_limits<std::int64_t>::max();

// The whole content of the regular file at `sciezka` when it holds at most `limit` bytes;
// nothing otherwise, with `blad` (may be null) saying why.
std::optional<std::string> czytajCalyPlik(const std::string& sciezka,
                                          std::int64_t limit = bezLimitu,
                                          BladOdczytu* blad = nullptr);

// Why `zapiszAtomowo` failed: the step and its errno, and the temporary file's name.
struct BladZapisu {
    enum Krok { tworzenie, zapis, zmianaNazwy } krok = tworzenie;
    int errnoBledu = 0;
    std::string tymczasowy;
};

// Writes `dane` to a new temporary file beside `sciezka`, gives it the permission bits `tryb`,
// flushes it and moves it over `sciezka` with one rename, so `sciezka` holds either its old
// content or all of the new one, never anything between. The parent folder is created first.
// False on any failure, with `blad` (may be null) saying where; the temporary file is then
// removed.
bool zapiszAtomowo(const std::string& sciezka, std::string_view dane, mode_t tryb,
                   BladZapisu* blad = nullptr);

}  // namespace zimbrel
