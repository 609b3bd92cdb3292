#include "release/spis.h"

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

}  // namespace

bool sciezkaDozwolona(std::string_view s) {
    if (s.empty() || s.size() > 200 || s.front() == '/' || s.back() == '/') return false;
    if (s.find("..") != std::string_view::npos || s.find("//") != std::string_view::npos)
        return false;
    for (char c : s)
        if (!znakSciezki(c)) return false;
    return true;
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
            plik = Plik{std::string(s[1]), *ile, {}};
            suma = 0;
        } else if (s[0] == "k") {
            if (sciezka.empty()) return std::nullopt;
            std::optional<std::int64_t> spakowane = liczba(s[3]);
            if (!spakowane || *ile < 1 || *ile > kNajwiekszyKawalek || *spakowane < 0 ||
                *spakowane > kNajwiekszyKawalek)
                return std::nullopt;
            plik.kawalki.push_back(Kawalek{std::string(s[1]), *ile, *spakowane});
            suma += *ile;
        } else {
            return std::nullopt;
        }
    }
    if (sciezka.empty() || !zamknij()) return std::nullopt;
    return spis;
}

}  // namespace zimbrel
