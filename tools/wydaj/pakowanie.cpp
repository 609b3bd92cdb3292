#include "tools/wydaj/pakowanie.h"

#include <zstd.h>

namespace zimbrel {

Pakowacz::Pakowacz(int poziom) : kontekst_(ZSTD_createCCtx()), poziom_(poziom) {}

Pakowacz::~Pakowacz() {
    ZSTD_freeCCtx(kontekst_);
}

std::optional<std::string> Pakowacz::spakuj(std::string_view dane) {
    if (!kontekst_ || dane.empty()) return std::nullopt;
    std::string wynik(ZSTD_compressBound(dane.size()), '\0');
    std::size_t n =
        ZSTD_compressCCtx(kontekst_, wynik.data(), wynik.size(), dane.data(), dane.size(), poziom_);
    if (ZSTD_isError(n) || n > dane.size() - dane.size() / 64 || n >= dane.size())
        return std::nullopt;
    wynik.resize(n);
    return wynik;
}

}  // namespace zimbrel
