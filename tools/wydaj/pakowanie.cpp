#include "tools/wydaj/pakowanie.h"

#include <zstd.h>

namespace zimbrel {

Pakowacz::Pakowacz(int poziom) : kontekst_(ZSTD_createCCtx()), poziom_(poziom) {}

Pakowacz::~Pakowacz() {
    ZSTD_freeCCtx(kontekst_);
}

std::size_t Pakowacz::spakujDo(char* cel, std::size_t pojemnosc, std::string_view dane) {
    std::size_t n = ZSTD_compressCCtx(kontekst_, cel, pojemnosc, dane.data(), dane.size(), poziom_);
    if (ZSTD_isError(n) || n > dane.size() - dane.size() / 64 || n >= dane.size()) return 0;
    return n;
}

std::optional<std::string> Pakowacz::spakuj(std::string_view dane) {
    if (!kontekst_ || dane.empty()) return std::nullopt;
    std::string wynik(ZSTD_compressBound(dane.size()), '\0');
    std::size_t n = spakujDo(wynik.data(), wynik.size(), dane);
    if (n == 0) return std::nullopt;
    wynik.resize(n);
    return wynik;
}

std::optional<Ramka> Pakowacz::spakujDuze(std::string_view dane) {
    if (!kontekst_ || dane.empty()) return std::nullopt;
    const std::size_t pojemnosc = ZSTD_compressBound(dane.size());
    Ramka r;
    r.bajty_ =
        std::make_unique_for_overwrite<char[]>(pojemnosc);  // pages never written take no memory
    r.ile_ = spakujDo(r.bajty_.get(), pojemnosc, dane);
    if (r.ile_ == 0) return std::nullopt;
    return r;
}

}  // namespace zimbrel
