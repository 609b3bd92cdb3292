// Whole-file reads and atomic writes that say why they failed, and the folders on the way.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "shared/blad.h"
#include "shared/deskryptor.h"
#include "shared/wynik.h"

namespace zimbrel {

// Creates `folder` with every missing intermediate folder; a failure is ignored (the next file
// operation then fails on its own).
void utworzFoldery(const std::string& folder);

// The folder part of `sciezka` (everything before its last "/"), empty when there is none.
std::string folderNadrzedny(const std::string& sciezka);

// No limit on the size of a file read whole.
inline constexpr std::int64_t bezLimitu = std::numeric_limits<std::int64_t>::max();

// The whole content of the regular file at `sciezka` when it holds at most `limit` bytes (opened
// without blocking, so a pipe there is nieZwykly rather than a wait for a writer);
// otherwise the failure (otwarcie, nieZwykly, zaDuzy with the size and limit, or czytanie) on
// `sciezka`.
Wynik<std::string> czytajCalyPlik(const std::string& sciezka, std::int64_t limit = bezLimitu);

// `czytajCalyPlik` for a state or lock file: never through a symbolic link (one at `sciezka` is
// nieZwykly) and never blocking, so a pipe or a device there reads as nieZwykly at once.
Wynik<std::string> czytajPlikStanu(const std::string& sciezka, std::int64_t limit = bezLimitu);

// Removes whatever stands at `sciezka` when it is not a regular file (a link, which is not
// followed, a pipe, a device, a socket, or a folder with all it holds). True when something was
// removed; a regular file or nothing there gives false, as does a failed removal.
bool usunNieZwykly(const std::string& sciezka);

// Writes all of `dane` to the open file `fd`, continuing short and interrupted writes; false on
// an error (errno tells which) or a write that takes nothing.
bool zapiszWszystko(int fd, std::string_view dane);

// Writes `dane` to a new temporary file beside `sciezka`, gives it the permission bits `tryb`,
// flushes it and moves it over `sciezka` with one rename, so `sciezka` holds either its old
// content or all of the new one, never anything between. The parent folder is created first.
// On a failure the temporary file is removed and the error names the step: tworzenie or zapis
// on the temporary file's path, zmianaNazwy on `sciezka`.
Wynik<void> zapiszAtomowo(const std::string& sciezka, std::string_view dane, mode_t tryb);

// A regular file opened for reading, and its size when it was opened.
struct OtwartyPlik {
    Deskryptor plik;
    std::int64_t rozmiar = 0;
};

// Opens the regular file at `sciezka` for reading without blocking, never through a link when
// `bezDowiazan`; the failure is otwarcie, or nieZwykly for anything but a regular file (a link
// with `bezDowiazan`).
Wynik<OtwartyPlik> otworzZwykly(const std::string& sciezka, bool bezDowiazan);

// Reads the state file at `sciezka` as `czytajPlikStanu` does (no link followed, never
// blocking, a regular file only), but in pieces of at most 1 MiB handed to `kawalek` in order,
// so it is never held whole. `kawalek` returning false stops the reading, which is then a
// success. The failure is that of `czytajPlikStanu`.
Wynik<void> czytajPlikStanuPoKawalku(const std::string& sciezka,
                                     const std::function<bool(std::string_view)>& kawalek);

// A file written in pieces that appears at its path whole or not at all: the pieces go to a
// temporary file beside it, which `podstaw` moves over the path with one rename once
// `zakoncz` has given it its permission bits and flushed it. Until then, and when either step
// fails, the destructor removes the temporary file.
class ZapisWCalosci {
  public:
    // Creates the temporary file beside `sciezka` (its parent folder first); the failure is
    // tworzenie on the temporary file's path.
    static Wynik<ZapisWCalosci> utworz(const std::string& sciezka);
    ZapisWCalosci(ZapisWCalosci&& inny) noexcept;
    ZapisWCalosci& operator=(ZapisWCalosci&& inny) noexcept;
    ~ZapisWCalosci();

    // Appends `dane`; a failure (zapis on the temporary file) is kept and given again by every
    // later call.
    Wynik<void> dopisz(std::string_view dane);
    // Sets the permission bits `tryb`, flushes and closes the file (zapis on failure).
    Wynik<void> zakoncz(mode_t tryb);
    // Moves the finished file over its path (zmianaNazwy on the path on failure).
    Wynik<void> podstaw();
    // The temporary file's path.
    const std::string& tymczasowy() const { return tymczasowy_; }

  private:
    ZapisWCalosci(std::string sciezka, std::string tymczasowy, int fd);
    void porzuc();

    std::string sciezka_, tymczasowy_;
    int fd_ = -1;
    bool zakonczony_ = false;
    std::optional<Blad> blad_;
};

}  // namespace zimbrel
