#include "release/spis.h"

#include <algorithm>

#include "release/tekst.h"
#include "shared/hex.h"

namespace zimbrel {
namespace {

constexpr std::int64_t kNajwiekszyKawalek = 33554432;  // 2^25

bool skrot(std::string_view s) {
    return poprawnyHex(s, 32);
}

bool znakSciezki(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.' || c == '/' || c == '@' || c == '_';
}

std::string maleLitery(std::string_view s) {
    std::string wynik(s);
    for (char& c : wynik) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return wynik;
}

// A name the engine gives its own files, or one it cannot hold as a game file: ".", a name
// ending in ".nowy" (its copies and stand-in folders), and, at the top, ".spis" and ".stan"
// (its state files); ASCII case ignored, as a case-insensitive volume does.
ZlaSciezka nazwaSilnika(std::string_view nazwa, bool naGorze) {
    std::string male = maleLitery(nazwa);
    if (male.ends_with(".nowy")) return ZlaSciezka::nowy;
    if (male == "." || (naGorze && (male == ".spis" || male == ".stan")))
        return ZlaSciezka::nazwaSilnika;
    return ZlaSciezka::zadna;
}

// Compares two paths as a case-insensitive volume does: byte by byte, ASCII letters in lower
// case.
int porownajBezWielkosci(std::string_view a, std::string_view b) {
    auto male = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(male(a[i]));
        const auto y = static_cast<unsigned char>(male(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// False when two paths of `spis` are one file on a case-insensitive volume (equal ignoring
// ASCII case) or a path is also another's folder. Sorts views of the keys, copying no path.
bool sciezkiRozlaczne(const Spis& spis) {
    std::vector<std::string_view> sciezki;
    sciezki.reserve(spis.size());
    for (const auto& [p, plik] : spis) sciezki.push_back(p);
    const auto mniejsza = [](std::string_view a, std::string_view b) {
        return porownajBezWielkosci(a, b) < 0;
    };
    std::sort(sciezki.begin(), sciezki.end(), mniejsza);
    std::string folder;
    for (std::size_t i = 0; i < sciezki.size(); ++i) {
        if (i + 1 < sciezki.size() && porownajBezWielkosci(sciezki[i], sciezki[i + 1]) == 0)
            return false;
        // Whatever lies below the folder `p/` sorts right after the first path at or above it.
        folder.assign(sciezki[i]).push_back('/');
        auto pod = std::lower_bound(sciezki.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                    sciezki.end(), std::string_view(folder), mniejsza);
        if (pod != sciezki.end() && pod->size() > folder.size() &&
            porownajBezWielkosci(pod->substr(0, folder.size()), folder) == 0)
            return false;
    }
    return true;
}

}  // namespace

ZlaSciezka zlaSciezka(std::string_view s) {
    if (s.empty() || s.size() > 200 || s.front() == '/' || s.back() == '/')
        return ZlaSciezka::znaki;
    if (s.find("..") != std::string_view::npos || s.find("//") != std::string_view::npos)
        return ZlaSciezka::znaki;
    for (char c : s)
        if (!znakSciezki(c)) return ZlaSciezka::znaki;
    for (std::size_t od = 0; od <= s.size();) {
        std::size_t koniec = std::min(s.find('/', od), s.size());
        if (auto z = nazwaSilnika(s.substr(od, koniec - od), od == 0); z != ZlaSciezka::zadna)
            return z;
        od = koniec + 1;
    }
    return ZlaSciezka::zadna;
}

bool sciezkaDozwolona(std::string_view s) {
    return zlaSciezka(s) == ZlaSciezka::zadna;
}

std::string sciezkaBezWielkosci(std::string_view s) {
    return maleLitery(s);
}

std::optional<Spis> czytajSpis(std::string_view dane) {
    CzytnikSpisu czytnik;
    czytnik.dodaj(dane);
    return czytnik.koniec();
}

bool CzytnikSpisu::dodaj(std::string_view kawalek) {
    if (zly_) return false;
    if (!linie_.dodaj(kawalek, [this](std::string_view l) { return linia(l); })) zly_ = true;
    return !zly_;
}

std::optional<Spis> CzytnikSpisu::koniec() {
    if (!zly_ && !linie_.koniec([this](std::string_view l) { return linia(l); })) zly_ = true;
    if (zly_ || sciezka_.empty() || !zamknij() || !sciezkiRozlaczne(spis_)) return std::nullopt;
    return std::move(spis_);
}

// Stores the open file; false when its chunks do not add up to its length.
bool CzytnikSpisu::zamknij() {
    if (suma_ != plik_.ile) return false;
    spis_.emplace_hint(spis_.end(), std::move(sciezka_), std::move(plik_));
    sciezka_.clear();
    plik_ = Plik{};
    return true;
}

// One non-empty line; false when it refuses the text. UTF-8 is checked line by line: LF
// never occurs inside a multi-byte sequence, so that is the check of the whole text.
bool CzytnikSpisu::linia(std::string_view linia) {
    if (!poprawneUtf8(linia)) return false;
    if (!naglowek_) {
        naglowek_ = linia == "ZBSPIS1";
        return naglowek_;
    }
    std::string_view s[4];
    if (slowa(linia, s, 4) != 4 || !skrot(s[1])) return false;
    std::optional<std::int64_t> ile = liczba(s[2]);
    if (!ile || *ile < 0) return false;
    if (s[0] == "p") {
        if (!sciezka_.empty() && !zamknij()) return false;
        // Paths usually come in order: a later one cannot be a repeat.
        bool poKolei = spis_.empty() || spis_.rbegin()->first < s[3];
        if (!sciezkaDozwolona(s[3]) || (!poKolei && spis_.count(s[3]))) return false;
        sciezka_ = std::string(s[3]);
        plik_ = Plik{Skrot(s[1]), *ile, {}};
        suma_ = 0;
        return true;
    }
    if (s[0] != "k" || sciezka_.empty()) return false;
    std::optional<std::int64_t> spakowane = liczba(s[3]);
    if (!spakowane || *ile < 1 || *ile > kNajwiekszyKawalek || *spakowane < 0 ||
        *spakowane > kNajwiekszyKawalek)
        return false;
    plik_.kawalki.push_back(Kawalek{Skrot(s[1]), *ile, *spakowane});
    suma_ += *ile;
    return true;
}

std::string tekstSpisu(const Spis& spis) {
    std::string t = "ZBSPIS1\n";
    for (const auto& [sciezka, plik] : spis) {
        t += "p " + plik.sha.hex() + " " + std::to_string(plik.ile) + " " + sciezka + "\n";
        for (const auto& k : plik.kawalki) {
            t += "k " + k.sha.hex() + " " + std::to_string(k.ile) + " " +
                 std::to_string(k.spakowane) + "\n";
        }
    }
    return t;
}

}  // namespace zimbrel
