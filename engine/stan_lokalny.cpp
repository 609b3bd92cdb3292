#include "engine/stan_lokalny.h"

#include <algorithm>
#include <charconv>

namespace zimbrel {
namespace {

// The pieces of `tekst` between separators `znak`, empty pieces dropped.
std::vector<std::string_view> podziel(std::string_view tekst, char znak) {
    std::vector<std::string_view> czesci;
    std::size_t poczatek = 0;
    while (poczatek <= tekst.size()) {
        std::size_t koniec = tekst.find(znak, poczatek);
        if (koniec == std::string_view::npos) koniec = tekst.size();
        if (koniec > poczatek) czesci.push_back(tekst.substr(poczatek, koniec - poczatek));
        poczatek = koniec + 1;
    }
    return czesci;
}

}  // namespace

std::optional<std::int64_t> liczbaDziesietna(std::string_view slowo) {
    bool plus = !slowo.empty() && slowo.front() == '+';
    if (plus) slowo.remove_prefix(1);
    if (slowo.empty() || slowo.front() == '+') return std::nullopt;
    if (slowo.front() == '-' && plus) return std::nullopt;
    std::int64_t wynik = 0;
    auto [koniec, blad] = std::from_chars(slowo.data(), slowo.data() + slowo.size(), wynik);
    if (blad != std::errc() || koniec != slowo.data() + slowo.size()) return std::nullopt;
    return wynik;
}

bool poprawneUtf8(std::string_view dane) {
    std::size_t i = 0;
    while (i < dane.size()) {
        auto bajt = [&](std::size_t k) { return static_cast<unsigned char>(dane[k]); };
        unsigned char b = bajt(i);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t dlugosc;
        char32_t kod;
        if (b >= 0xC2 && b <= 0xDF) {
            dlugosc = 2;
            kod = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            dlugosc = 3;
            kod = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            dlugosc = 4;
            kod = b & 0x07;
        } else {
            return false;
        }
        if (i + dlugosc > dane.size()) return false;
        for (std::size_t k = 1; k < dlugosc; ++k) {
            if ((bajt(i + k) & 0xC0) != 0x80) return false;
            kod = (kod << 6) | (bajt(i + k) & 0x3F);
        }
        if ((dlugosc == 3 && kod < 0x800) || (dlugosc == 4 && kod < 0x10000) || kod > 0x10FFFF ||
            (kod >= 0xD800 && kod <= 0xDFFF)) {
            return false;
        }
        i += dlugosc;
    }
    return true;
}

std::optional<StanLokalny> czytajStanLokalny(std::string_view tekst, std::string_view skrotSpisu) {
    if (!poprawneUtf8(tekst)) return std::nullopt;
    auto linie = podziel(tekst, '\n');
    if (linie.empty()) return std::nullopt;
    auto naglowek = podziel(linie[0], ' ');
    if (naglowek.size() != 3 || naglowek[0] != "ZBSTAN1" || naglowek[2] != skrotSpisu) {
        return std::nullopt;
    }
    auto numer = liczbaDziesietna(naglowek[1]);
    if (!numer) return std::nullopt;

    StanLokalny stan;
    stan.numer = *numer;
    for (std::size_t i = 1; i < linie.size(); ++i) {
        auto slowa = podziel(linie[i], ' ');
        if (slowa.size() == 4 && slowa[0] == "f") {
            auto ile = liczbaDziesietna(slowa[1]);
            auto czas = liczbaDziesietna(slowa[2]);
            if (ile && czas && *ile >= 0) stan.slady[std::string(slowa[3])] = Slad{*ile, *czas};
        } else if (slowa.size() == 2 && slowa[0] == "adres") {
            stan.adresy.emplace_back(slowa[1]);
        }
    }
    return stan;
}

std::string naglowekStanu(std::int64_t numer, std::string_view skrotSpisu,
                          const std::vector<std::string>& adresy) {
    std::string tekst = "ZBSTAN1 " + std::to_string(numer) + " " + std::string(skrotSpisu) + "\n";
    for (const auto& adres : adresy) tekst += "adres " + adres + "\n";
    return tekst;
}

std::string liniaSladu(const std::string& sciezka, const Slad& s) {
    return "f " + std::to_string(s.ile) + " " + std::to_string(s.czas) + " " + sciezka + "\n";
}

std::vector<std::string> scalAdresy(const std::vector<std::string>& zapamietane,
                                    const std::vector<std::string>& obecne) {
    std::vector<std::string> wynik;
    auto dodaj = [&](const std::string& a) {
        if (std::find(wynik.begin(), wynik.end(), a) == wynik.end()) wynik.push_back(a);
    };
    for (const auto& a : zapamietane) dodaj(a);
    for (const auto& a : obecne) dodaj(a);
    return wynik;
}

}  // namespace zimbrel
