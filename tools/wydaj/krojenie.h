// Content-defined chunking: where a file is cut into chunks, decided by its bytes alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/deskryptor.h"

namespace zimbrel {

// Chunk lengths. A cut is never made before `kawalekMin` bytes nor after `kawalekMax`; cuts
// cluster around `kawalekSredni`. Far below the reader's limit of 33554432 bytes per chunk.
inline constexpr std::size_t kawalekMin = 512 * 1024;
inline constexpr std::size_t kawalekSredni = 1024 * 1024;
inline constexpr std::size_t kawalekMax = 4 * 1024 * 1024;

// The length of the chunk that starts at `dane[0]`, from 1 to `kawalekMax` (0 for no bytes).
// `dane` must hold at least `kawalekMax` bytes, or everything that is left of the file.
// A gear hash over the last 64 bytes decides each cut, with a stricter test before
// `kawalekSredni` and a looser one after it, so an insertion moves only the cuts near it.
std::size_t dlugoscKawalka(std::span<const unsigned char> dane);

// Cuts one open file into chunks as it reads it, holding at most two maximal chunks in memory.
class KrojeniePliku {
  public:
    // Takes ownership of the descriptor `fd` and closes it. `rozmiar`, the file's expected
    // length, only sizes the first buffer: a small file needs no buffer of two maximal chunks.
    explicit KrojeniePliku(int fd, std::size_t rozmiar = 2 * kawalekMax);

    // The next chunk, valid until the next call; nothing at the end of the file or on a read
    // error (then `bladOdczytu` gives the error number).
    std::optional<std::string_view> nastepny();
    int bladOdczytu() const { return blad_; }

  private:
    bool dopelnij();

    Deskryptor plik_;
    std::unique_ptr<unsigned char[]> bufor_;
    std::size_t pojemnosc_;
    std::size_t poczatek_ = 0;
    std::size_t koniec_ = 0;
    bool koniecPliku_ = false;
    int blad_ = 0;
};

// The lengths of the chunks of `dane` in order, as `KrojeniePliku` would cut a file of these bytes.
std::vector<std::size_t> potnij(std::string_view dane);

}  // namespace zimbrel
