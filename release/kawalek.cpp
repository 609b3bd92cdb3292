#include "release/kawalek.h"

#include <zstd.h>

namespace zimbrel {

std::optional<std::string> rozpakuj(std::string_view spakowane, std::int64_t ile) {
    if (ile < 0) return std::nullopt;
    std::string wynik(static_cast<std::size_t>(ile), '\0');
    std::size_t n = ZSTD_decompress(wynik.data(), wynik.size(), spakowane.data(), spakowane.size());
    if (ZSTD_isError(n) || n != wynik.size()) return std::nullopt;
    return wynik;
}

}  // namespace zimbrel
