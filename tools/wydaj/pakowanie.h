// Packing one chunk with zstd, kept only when it pays.
#pragma once

#include <optional>
#include <string>
#include <string_view>

typedef struct ZSTD_CCtx_s ZSTD_CCtx;

namespace zimbrel {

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
    std::optional<std::string> spakuj(std::string_view dane);

  private:
    ZSTD_CCtx* kontekst_;
    int poziom_;
};

}  // namespace zimbrel
