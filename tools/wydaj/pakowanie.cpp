/*
 * Compresses one buffer with a reused zstd context and hands the frame back only when it saves
 * enough space.
 */
#include "tools/wydaj/pakowanie.h"

#include <zstd.h>

namespace zimbrel {

Pakowacz::Pakowacz(int poziom) : kontekst_(ZSTD_createCCtx()), poziom_(poziom) {}

Pakowacz::~Pakowacz() {
    ZSTD_freeCCtx(kontekst_);
}

std::optional<Ramka> Pakowacz::spakuj(std::string_view dane) {
    if (!kontekst_ || dane.empty()) return std::nullopt;
    const std::size_t pojemnosc = ZSTD_compressBound(dane.size());
    Ramka r;
    r.bajty_ = std::make_unique_for_overwrite<char[]>(pojemnosc);
    std::size_t n =
        ZSTD_compressCCtx(kontekst_, r.bajty_.get(), pojemnosc, dane.data(), dane.size(), poziom_);
    // For 6400 input bytes a frame above 6300 is refused. Below 64 bytes the division gives 0, so
    // the last test is what refuses a frame as large as its input.
    if (ZSTD_isError(n) || n > dane.size() - dane.size() / 64 || n >= dane.size())
        return std::nullopt;
    r.ile_ = n;
    return r;
}

}  // namespace zimbrel
