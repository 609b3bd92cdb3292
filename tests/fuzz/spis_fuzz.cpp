// Fuzz target: the manifest reader. It must give what an independent model of the format gives,
// and what it accepts must read back the same once written out again.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "release/spis.h"
#include "tests/fuzz/sprawdz.h"
#include "tests/fuzz/wzorzec.h"

namespace {

using zimbrel::Kawalek;
using zimbrel::Plik;
using zimbrel::Spis;
using zimbrel::fuzz::sprawdz;
namespace wz = zimbrel::fuzz::wzorzec;

constexpr std::int64_t kNajwiekszyKawalek = 33554432;

std::string male(std::string_view s) {
    std::string t;
    for (char c : s) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

// 1 to 200 bytes of letters, digits and "+-./@_"; no "/" at either end, no "..", no "//"; no
// name "." or ending in ".nowy", no ".spis" or ".stan" first, in any case.
bool sciezka(std::string_view s) {
    if (s.empty() || s.size() > 200 || s.front() == '/' || s.back() == '/') return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        bool znak = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("+-./@_").find(c) != std::string_view::npos;
        if (!znak) return false;
        if (i > 0 && (c == '.' || c == '/') && s[i - 1] == c) return false;
    }
    std::string t = "/" + male(s) + "/";
    if (t.starts_with("/.spis/") || t.starts_with("/.stan/")) return false;
    return t.find("/./") == std::string::npos && t.find(".nowy/") == std::string::npos;
}

// No two paths one file ignoring case, none the folder of another.
bool rozlaczne(const Spis& spis) {
    for (const auto& [a, pa] : spis) {
        for (const auto& [b, pb] : spis) {
            if (a == b) continue;
            std::string ma = male(a), mb = male(b);
            if (ma == mb || mb.starts_with(ma + "/")) return false;
        }
    }
    return true;
}

// The model: UTF-8; a first line of exactly "ZBSPIS1"; then lines of four words, "p" opening a
// file of a new allowed path (no other equal to it ignoring case or below it as a folder) and "k"
// adding a chunk to the open one, every digest 64 lowercase hex, lengths in range, a file's chunks
// adding up to its length; at least one file.
std::optional<Spis> wzorzec(std::string_view tekst) {
    if (!wz::utf8(tekst)) return std::nullopt;
    auto linie = wz::linie(tekst);
    if (linie.empty() || linie[0] != "ZBSPIS1") return std::nullopt;
    Spis spis;
    std::optional<std::pair<std::string, Plik>> otwarty;
    auto domknij = [&] {
        std::int64_t suma = 0;
        for (const auto& k : otwarty->second.kawalki) suma += k.ile;
        if (suma != otwarty->second.ile) return false;
        spis[otwarty->first] = otwarty->second;
        return true;
    };
    for (std::size_t i = 1; i < linie.size(); ++i) {
        auto s = wz::slowa(linie[i]);
        if (s.size() != 4 || !wz::skrot(s[1])) return std::nullopt;
        auto dlugosc = wz::liczba(s[2]);
        if (!dlugosc || *dlugosc < 0) return std::nullopt;
        if (s[0] == "p") {
            if (otwarty && !domknij()) return std::nullopt;
            if (!sciezka(s[3]) || spis.count(s[3])) return std::nullopt;
            otwarty.emplace(s[3], Plik{s[1], *dlugosc, {}});
        } else if (s[0] == "k") {
            auto spakowane = wz::liczba(s[3]);
            if (!otwarty || !spakowane || *dlugosc < 1 || *dlugosc > kNajwiekszyKawalek ||
                *spakowane < 0 || *spakowane > kNajwiekszyKawalek)
                return std::nullopt;
            otwarty->second.kawalki.push_back(Kawalek{s[1], *dlugosc, *spakowane});
        } else {
            return std::nullopt;
        }
    }
    if (!otwarty || !domknij() || !rozlaczne(spis)) return std::nullopt;
    return spis;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dane, std::size_t ile) {
    using namespace zimbrel;
    std::string_view tekst(reinterpret_cast<const char*>(dane), ile);
    std::optional<Spis> spis = czytajSpis(tekst);
    sprawdz(spis == wzorzec(tekst), "the reader agrees with the model");
    if (!spis) return 0;
    sprawdz(czytajSpis(tekstSpisu(*spis)) == spis, "the written manifest reads back the same");
    return 0;
}
