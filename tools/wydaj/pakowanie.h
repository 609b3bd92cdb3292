// Packing one chunk with zstd, kept only when it pays.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

typedef struct ZSTD_CCtx_s ZSTD_CCtx;

namespace zimbrel {

// A zstd frame in a buffer made for the most zstd may write, of which only the frame's pages are
// ever touched: no memory is spent clearing the rest, and a large input's frame costs its own
// size in memory, not the input's.
class Ramka {
  public:
    std::string_view dane() const { return {bajty_.get(), ile_}; }
    std::size_t size() const { return ile_; }

  private:
    friend class Pakowacz;
    std::unique_ptr<char[]> bajty_;
    std::size_t ile_ = 0;
};

// One zstd compression context; one per thread, reused for every chunk it packs.
class Pakowacz {
  public:
    explicit Pakowacz(int poziom);
    ~Pakowacz();
    Pakowacz(const Pakowacz&) = delete;
    Pakowacz& operator=(const Pakowacz&) = delete;

    // One zstd frame of `dane` at the level given, when it is at least 1/64 smaller than `dane`
    // (less would not pay for the unpacking); nothing otherwise, or when zstd fails.
    // The same bytes at the same level always give the same frame.
    std::optional<Ramka> spakuj(std::string_view dane);

  private:
    ZSTD_CCtx* kontekst_;
    int poziom_;
};

}  // namespace zimbrel
