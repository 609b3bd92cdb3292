// Fuzz target: the release descriptor reader, twice per input, each time compared with an
// independent model of the file. First the bytes as they are, against the fixed test key. Then
// the same file with its signature word replaced by a fresh signature of its signed part under
// the test key (or, without a signature line, the whole input signed), keeping the bytes around
// that word: so that every mutation of the lines behind the signature, and of the white space
// around it, meets a signature that verifies. Whatever is accepted must read back the same once
// written out and signed again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "release/wydanie.h"
#include "tests/fuzz/klucz_testowy.h"
#include "tests/fuzz/sprawdz.h"
#include "tests/fuzz/wzorzec.h"
#include "tests/wspolne/tekst_wydania.h"

namespace {

using zimbrel::Kawalek;
using zimbrel::Wydanie;
using zimbrel::fuzz::sprawdz;
using zimbrel::testy::tekstWydania;
namespace wz = zimbrel::fuzz::wzorzec;

constexpr std::int64_t kNajwiekszaDlugosc = 67108863;
constexpr std::string_view kZnacznik = "\npodpis ";

// A file signed afresh: the signed part, the signature and the whole file.
struct Podpisany {
    std::string podpisana, podpis, plik;
};

// `tekst` with the first run of hexadecimal digits after its last signature line's "podpis "
// replaced by a fresh signature of its signed part; without a signature line, the whole input
// (ending in LF) followed by one.
Podpisany podpiszNaNowo(std::string_view tekst) {
    Podpisany p;
    std::string_view przed, po = "\n";
    if (std::size_t lf = tekst.rfind(kZnacznik); lf != std::string_view::npos) {
        p.podpisana = tekst.substr(0, lf + 1);
        std::string_view reszta = tekst.substr(lf + kZnacznik.size());
        constexpr std::string_view kHex = "0123456789abcdefABCDEF";
        std::size_t od = std::min(reszta.find_first_of(kHex), reszta.size());
        std::size_t doo = std::min(reszta.find_first_not_of(kHex, od), reszta.size());
        przed = reszta.substr(0, od);
        po = reszta.substr(doo);
    } else {
        p.podpisana = tekst;
        if (p.podpisana.empty() || p.podpisana.back() != '\n') p.podpisana += '\n';
    }
    p.podpis = zimbrel::fuzz::podpiszTestowo(p.podpisana);
    sprawdz(p.podpis.size() == 128, "the test key signs");
    p.plik = p.podpisana + std::string(kZnacznik.substr(1)) + std::string(przed) + p.podpis +
             std::string(po);
    return p;
}

// `podpisana` followed by its signature line under the test key.
std::string podpisany(const std::string& podpisana) {
    std::string podpis = zimbrel::fuzz::podpiszTestowo(podpisana);
    sprawdz(podpis.size() == 128, "the test key signs");
    return podpisana + "podpis " + podpis + "\n";
}

// The model of what a correctly signed descriptor says: UTF-8; a first line of exactly
// "ZIMBREL1"; "numer", "spis", "launcher" and "adres" lines of at least two words, a later one
// replacing an earlier one (addresses accumulate), numbers that do not parse reading 0; then the
// number at least 1, both digests 64 lowercase hex and both lengths from 1 to 2^26 - 1.
std::optional<Wydanie> wzorzec(std::string_view podpisana) {
    if (!wz::utf8(podpisana)) return std::nullopt;
    auto linie = wz::linie(podpisana);
    if (linie.empty() || linie[0] != "ZIMBREL1") return std::nullopt;
    Wydanie w;
    for (std::size_t i = 1; i < linie.size(); ++i) {
        auto s = wz::slowa(linie[i]);
        if (s.size() < 2) continue;
        auto liczba = [&s](std::size_t k) {
            return k < s.size() ? wz::liczba(s[k]).value_or(0) : std::int64_t{0};
        };
        if (s[0] == "numer") {
            w.numer = liczba(1);
        } else if (s[0] == "spis") {
            w.spis = s[1];
            w.spisIle = liczba(2);
            w.spisSpakowany = liczba(3);
        } else if (s[0] == "launcher") {
            w.launcher = Kawalek{s[1], liczba(2), liczba(3)};
        } else if (s[0] == "adres") {
            w.adresy.push_back(s[1]);
        }
    }
    auto dlugosc = [](std::int64_t n) { return n >= 1 && n <= kNajwiekszaDlugosc; };
    if (w.numer < 1 || !wz::skrot(w.spis) || !wz::skrot(w.launcher.sha.hex()) ||
        !dlugosc(w.spisIle) || !dlugosc(w.launcher.ile))
        return std::nullopt;
    return w;
}

// Unicode white space and line breaks: category Zs, the line and paragraph separators, the
// controls from tab to carriage return, and NEL.
bool bialy(char32_t z) {
    constexpr char32_t kZs[] = {0x20, 0xA0, 0x1680, 0x202F, 0x205F, 0x3000};
    for (char32_t b : kZs)
        if (z == b) return true;
    return (z >= 0x2000 && z <= 0x200A) || z == 0x2028 || z == 0x2029 || (z >= 0x09 && z <= 0x0D) ||
           z == 0x85;
}

// The code points of valid UTF-8 `s`, each with the offset of its first byte.
std::vector<std::pair<char32_t, std::size_t>> znaki(std::string_view s) {
    std::vector<std::pair<char32_t, std::size_t>> wynik;
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t z = n == 1 ? b : b & (0xFF >> (n + 1));
        for (std::size_t k = 1; k < n; ++k)
            z = z << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        wynik.emplace_back(z, i);
        i += n;
    }
    return wynik;
}

// The model of the whole file: UTF-8; the last LF followed by "podpis " ends the signed part; the
// rest, trimmed of white space, must be a signature of the signed part; then the fields' model.
// A signature known to be good (`znany`) is recognised without asking the library again.
std::optional<Wydanie> wzorzecPliku(std::string_view tekst, const zimbrel::KluczWydania& klucz,
                                    const Podpisany* znany = nullptr) {
    std::size_t lf = tekst.rfind(kZnacznik);
    if (!wz::utf8(tekst) || lf == std::string_view::npos) return std::nullopt;
    std::string_view reszta = tekst.substr(lf + kZnacznik.size());
    auto z = znaki(reszta);
    std::size_t od = 0, doo = z.size();
    while (od < doo && bialy(z[od].first)) ++od;
    while (doo > od && bialy(z[doo - 1].first)) --doo;
    std::size_t poczatek = od < z.size() ? z[od].second : reszta.size();
    std::size_t koniec = doo < z.size() ? z[doo].second : reszta.size();
    std::string_view podpisana = tekst.substr(0, lf + 1);
    std::string_view podpis = reszta.substr(poczatek, koniec - poczatek);
    bool dobry = znany && podpisana == znany->podpisana && podpis == znany->podpis;
    if (!dobry && !zimbrel::sprawdzPodpis(podpisana, podpis, klucz)) return std::nullopt;
    return wzorzec(podpisana);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dane, std::size_t ile) {
    using namespace zimbrel;
    const KluczWydania& klucz = fuzz::kluczTestowy();
    std::string_view tekst(reinterpret_cast<const char*>(dane), ile);
    std::optional<Wydanie> takJakJest = czytajWydanie(tekst, klucz);
    sprawdz(takJakJest == wzorzecPliku(tekst, klucz), "the reader agrees with the model");

    Podpisany p = podpiszNaNowo(tekst);
    std::optional<Wydanie> w = czytajWydanie(p.plik, klucz);
    sprawdz(w == wzorzecPliku(p.plik, klucz, &p), "the reader agrees with the model once signed");
    if (takJakJest) sprawdz(w == takJakJest, "a file signed again reads the same");
    if (!w) return 0;
    sprawdz(czytajWydanie(podpisany(tekstWydania(*w)), klucz) == w,
            "the written descriptor reads back the same");
    return 0;
}
