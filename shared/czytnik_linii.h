// The lines of a state file, one after another, without holding the file whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shared/deskryptor.h"
#include "shared/wynik.h"

namespace zimbrel {

// Reads a regular file in blocks of 1 MiB and gives its non-empty lines (without LF) in order,
// as `niepusteLinie` gives those of the whole text. Memory: one block, or the longest line.
class CzytnikLinii {
  public:
    // Opens the file as a state file is opened: never through a link, never blocking, a regular
    // file only; the failure is that of `czytajPlikStanu`.
    static Wynik<CzytnikLinii> otworz(const std::string& sciezka);

    // The next non-empty line, valid until the next call; nothing at the end or after a read
    // error (`blad` then tells which).
    std::optional<std::string_view> nastepna();
    // True when a read failed.
    bool blad() const { return blad_; }

  private:
    explicit CzytnikLinii(Deskryptor plik);
    // Reads more bytes after those from `od_`; false at the end or on an error.
    bool doczytaj();

    Deskryptor plik_;
    std::string bufor_;
    std::size_t od_ = 0, do_ = 0;  // the unread bytes of `bufor_`
    bool koniec_ = false, blad_ = false;
};

}  // namespace zimbrel
