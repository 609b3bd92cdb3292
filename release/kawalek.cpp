/*
 * Unpacks zstd data of a known plain length, either into one string or piece by piece through a
 * callback. The streamed way may learn of an error only after it has handed pieces on.
 */
#include "release/kawalek.h"

#include <zstd.h>

#include <algorithm>
#include <memory>

namespace zimbrel {

std::optional<std::string> rozpakuj(std::string_view spakowane, std::int64_t ile) {
    if (ile < 0) return std::nullopt;
    std::string wynik(static_cast<std::size_t>(ile), '\0');
    std::size_t n = ZSTD_decompress(wynik.data(), wynik.size(), spakowane.data(), spakowane.size());
    // Longer content does not fit the buffer and gives a zstd error; shorter content gives `n`
    // below the size.
    if (ZSTD_isError(n) || n != wynik.size()) return std::nullopt;
    return wynik;
}

bool rozpakujPoKawalku(std::string_view spakowane, std::int64_t ile,
                       const std::function<bool(std::string_view)>& kawalek) {
    if (ile < 0) return false;
    if (spakowane.empty()) return ile == 0;
    std::unique_ptr<ZSTD_DStream, decltype(&ZSTD_freeDStream)> strumien(ZSTD_createDStream(),
                                                                        ZSTD_freeDStream);
    if (!strumien) return false;
    // The extra byte keeps the buffer non-empty when `ile` is 0 and leaves room to notice content
    // that is too long: for 8 bytes wanted it holds 9.
    std::string bufor(std::min<std::size_t>(static_cast<std::size_t>(ile) + 1, 1 << 20), '\0');
    ZSTD_inBuffer we{spakowane.data(), spakowane.size(), 0};
    std::int64_t razem = 0;
    std::size_t zostalo = 0;  // 0 once a frame has ended and all its bytes are out
    for (;;) {
        ZSTD_outBuffer wy{bufor.data(), bufor.size(), 0};
        zostalo = ZSTD_decompressStream(strumien.get(), &wy, &we);
        if (ZSTD_isError(zostalo)) return false;
        razem += static_cast<std::int64_t>(wy.pos);
        // Checked before the hand-over, so `kawalek` never gets more than `ile` bytes in all.
        if (razem > ile) return false;
        // The view points into `bufor`, which the next round overwrites, so the receiver must use
        // or copy it during the call.
        if (wy.pos > 0 && !kawalek(std::string_view(bufor.data(), wy.pos))) return false;
        // All input read and nothing more to flush: a frame cut short leaves `zostalo` above 0.
        if (we.pos == we.size && wy.pos < wy.size) break;
    }
    return zostalo == 0 && razem == ile;
}

}  // namespace zimbrel
