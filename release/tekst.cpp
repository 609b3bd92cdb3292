/*
 * Checks bytes as UTF-8 and cuts text into lines, words and numbers. `poprawneUtf8` has to come
 * before `przytnij`, which decodes through `znak` without checking and could read past the end of
 * a cut sequence. Lines, words and trimmed text are views into the caller's memory, which must
 * outlive them. Both forms of `slowa` run on the same walk, so they agree on what a word is.
 */
#include "release/tekst.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace zimbrel {
namespace {

// The code point of the UTF-8 sequence starting at `s[i]` (valid UTF-8 assumed) and its length.
char32_t znak(std::string_view s, std::size_t i, std::size_t& dlugosc) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        dlugosc = 1;
        return b;
    }
    dlugosc = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    // The mask keeps the payload bits of the first byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. E2 80 A8 starts as 2, becomes 0x80 and then 0x2028.
    char32_t z = b & (0x7F >> dlugosc);
    for (std::size_t k = 1; k < dlugosc; ++k) z = (z << 6) | (s[i + k] & 0x3F);
    return z;
}

// Unicode white space (category Zs and the tab) and line breaks (LF, VT, FF, CR, NEL, LS, PS).
bool bialy(char32_t z) {
    return (z >= 0x09 && z <= 0x0D) || z == 0x20 || z == 0x85 || z == 0xA0 || z == 0x1680 ||
           (z >= 0x2000 && z <= 0x200A) || z == 0x2028 || z == 0x2029 || z == 0x202F ||
           z == 0x205F || z == 0x3000;
}

// Calls `f` with each word of `linia` in order (runs of U+0020 separate them) while it returns
// true.
template <typename F>
void kazdeSlowo(std::string_view linia, F f) {
    std::size_t i = 0;
    while (i < linia.size()) {
        if (linia[i] == ' ') {
            ++i;
            continue;
        }
        // `linia[i]` is not a space here, so the word has at least one byte and `i` moves forward
        // on each turn.
        std::size_t j = linia.find(' ', i);
        if (j == std::string_view::npos) j = linia.size();
        if (!f(linia.substr(i, j - i))) return;
        i = j;
    }
}

}  // namespace

bool poprawneUtf8(std::string_view dane) {
    const auto* p = reinterpret_cast<const unsigned char*>(dane.data());
    const std::size_t n = dane.size();
    std::size_t i = 0;
    while (i < n) {
        // Plain ASCII, eight bytes at a time.
        while (n - i >= 8) {
            std::uint64_t osiem;
            // Copied rather than read through a cast pointer, since `p + i` need not be aligned
            // for 64 bits. The mask tests the top bit of each byte, so byte order does not matter.
            std::memcpy(&osiem, p + i, 8);
            if (osiem & 0x8080808080808080ull) break;
            i += 8;
        }
        // The fast loop may have used up the text exactly; `p[i]` would then lie past its end.
        if (i == n) break;
        unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t dl;
        char32_t z, najmniej;
        // C0 and C1 could only begin overlong forms and F5 to FF lead to nothing up to U+10FFFF,
        // so they end in the last branch, as does a continuation byte with no first byte.
        if (b >= 0xC2 && b <= 0xDF) {
            dl = 2, z = b & 0x1F, najmniej = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            dl = 3, z = b & 0x0F, najmniej = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            dl = 4, z = b & 0x07, najmniej = 0x10000;
        } else {
            return false;
        }
        if (n - i < dl) return false;
        for (std::size_t k = 1; k < dl; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            z = (z << 6) | (p[i + k] & 0x3F);
        }
        // `najmniej` is the least code point that needs this length: E0 80 AF decodes to 0x2F,
        // below 0x800, and is refused as overlong. ED A0 80 gives the surrogate 0xD800, F4 90 80
        // 80 gives 0x110000.
        if (z < najmniej || z > 0x10FFFF || (z >= 0xD800 && z <= 0xDFFF)) return false;
        i += dl;
    }
    return true;
}

std::vector<std::string_view> niepusteLinie(std::string_view tekst) {
    std::vector<std::string_view> linie;
    std::size_t od = 0;
    while (od <= tekst.size()) {
        std::size_t lf = tekst.find('\n', od);
        if (lf == std::string_view::npos) lf = tekst.size();
        if (lf > od) linie.push_back(tekst.substr(od, lf - od));
        od = lf + 1;
    }
    return linie;
}

std::vector<std::string_view> slowa(std::string_view linia) {
    std::vector<std::string_view> wynik;
    kazdeSlowo(linia, [&](std::string_view s) {
        wynik.push_back(s);
        return true;
    });
    return wynik;
}

std::size_t slowa(std::string_view linia, std::string_view* wynik, std::size_t najwiecej) {
    std::size_t ile = 0;
    kazdeSlowo(linia, [&](std::string_view s) {
        // One word too many is counted but not stored, and ends the walk. A caller that needs
        // exactly 4 words can thus compare the result with 4 and refuse both shorter and longer
        // lines.
        if (ile == najwiecej) {
            ++ile;
            return false;
        }
        wynik[ile++] = s;
        return true;
    });
    return ile;
}

std::string_view przytnij(std::string_view tekst) {
    std::size_t d;
    while (!tekst.empty() && bialy(znak(tekst, 0, d))) tekst.remove_prefix(d);
    while (!tekst.empty()) {
        std::size_t poczatek = tekst.size() - 1;
        // Steps back over continuation bytes to the first byte of the last character: for C2 A0 at
        // the end it moves one byte, decodes U+00A0 and removes both.
        while (poczatek > 0 && (static_cast<unsigned char>(tekst[poczatek]) & 0xC0) == 0x80)
            --poczatek;
        if (!bialy(znak(tekst, poczatek, d))) break;
        tekst.remove_suffix(tekst.size() - poczatek);
    }
    return tekst;
}

std::optional<std::int64_t> liczba(std::string_view slowo) {
    bool ujemna = false;
    if (!slowo.empty() && (slowo[0] == '+' || slowo[0] == '-')) {
        ujemna = slowo[0] == '-';
        slowo.remove_prefix(1);
    }
    if (slowo.empty()) return std::nullopt;
    // Accumulated as a negative value, whose range reaches one further than the positive one.
    constexpr std::int64_t najmniejsza = std::numeric_limits<std::int64_t>::min();
    std::int64_t w = 0;
    for (char c : slowo) {
        if (c < '0' || c > '9') return std::nullopt;
        int cyfra = c - '0';
        // Division rounds towards zero, so this refuses exactly the digits that would pass the
        // minimum. With `w` at -922337203685477580, an 8 is taken and gives the minimum; for a 9
        // the bound is -922337203685477579 and the word is refused.
        if (w < (najmniejsza + cyfra) / 10) return std::nullopt;
        w = w * 10 - cyfra;
    }
    if (!ujemna) {
        // The minimum has no positive counterpart, and negating it would overflow.
        if (w == najmniejsza) return std::nullopt;
        w = -w;
    }
    return w;
}

}  // namespace zimbrel
