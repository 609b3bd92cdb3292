#include "release/spis.h"

#include <algorithm>
#include <set>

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

// True when some path of `male` (lower-case paths) is also the folder of another one.
bool folderIPlik(const std::set<std::string>& male) {
    for (const auto& p : male) {
        for (auto i = p.find('/'); i != std::string::npos; i = p.find('/', i + 1)) {
            if (male.contains(p.substr(0, i))) return true;
        }
    }
    return false;
}

// False when two paths of `spis` are one file on a case-insensitive volume (equal ignoring
// ASCII case) or a path is also another's folder.
bool sciezkiRozlaczne(const Spis& spis) {
    std::set<std::string> male;
    for (const auto& [p, plik] : spis) {
        if (!male.insert(maleLitery(p)).second) return false;
    }
    return !folderIPlik(male);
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
    if (!poprawneUtf8(dane)) return std::nullopt;
    std::vector<std::string_view> linie = niepusteLinie(dane);
    if (linie.empty() || linie[0] != "ZBSPIS1") return std::nullopt;

    Spis spis;
    std::string sciezka;  // of the open file; empty while none is open
    Plik plik;
    std::int64_t suma = 0;
    // Stores the open file; false when its chunks do not add up to its length.
    auto zamknij = [&]() {
        if (suma != plik.ile) return false;
        spis.emplace_hint(spis.end(), std::move(sciezka), std::move(plik));
        sciezka.clear();
        plik = Plik{};
        return true;
    };

    for (std::size_t i = 1; i < linie.size(); ++i) {
        std::string_view s[4];
        if (slowa(linie[i], s, 4) != 4 || !skrot(s[1])) return std::nullopt;
        std::optional<std::int64_t> ile = liczba(s[2]);
        if (!ile || *ile < 0) return std::nullopt;
        if (s[0] == "p") {
            if (!sciezka.empty() && !zamknij()) return std::nullopt;
            // Paths usually come in order: a later one cannot be a repeat.
            bool poKolei = spis.empty() || spis.rbegin()->first < s[3];
            if (!sciezkaDozwolona(s[3]) || (!poKolei && spis.count(s[3]))) return std::nullopt;
            sciezka = std::string(s[3]);
            plik = Plik{Skrot(s[1]), *ile, {}};
            suma = 0;
        } else if (s[0] == "k") {
            if (sciezka.empty()) return std::nullopt;
            std::optional<std::int64_t> spakowane = liczba(s[3]);
            if (!spakowane || *ile < 1 || *ile > kNajwiekszyKawalek || *spakowane < 0 ||
                *spakowane > kNajwiekszyKawalek)
                return std::nullopt;
            plik.kawalki.push_back(Kawalek{Skrot(s[1]), *ile, *spakowane});
            suma += *ile;
        } else {
            return std::nullopt;
        }
    }
    if (sciezka.empty() || !zamknij() || !sciezkiRozlaczne(spis)) return std::nullopt;
    return spis;
}

std::string tekstSpisu(const Spis& spis) {
    std::string t = "ZBSPIS1\n";
    for (const auto& [sciezka, plik] : spis) {
        t += "p " + plik.sha.hex() + " " + std::to_string(plik.ile) + " " + sciezka + "\n";
        for (const auto& k : plik.kawalki) {
            t += "k " + k.sha.hex() + " " + std::to_string(k.ile) + " " + std::to_string(k.spakowane) +
                 "\n";
        }
    }
    return t;
}

}  // namespace zimbrel
