// Fuzz target: the release descriptor reader, twice per input. First the bytes as they are,
// against the fixed test key: the signature line search, the trimming and the check. Then the
// input's signed part (everything through the LF before its last signature line, or the whole
// input) signed afresh with the test key, so that the lines behind the signature see every
// mutation. Whatever is accepted must keep the field limits and read back the same once written
// out and signed again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "release/wydanie.h"
#include "tests/fuzz/klucz_testowy.h"
#include "tests/fuzz/sprawdz.h"

namespace {

using zimbrel::fuzz::sprawdz;

constexpr std::int64_t kNajwiekszaDlugosc = 67108863;
constexpr std::string_view kZnacznik = "\npodpis ";

// 64 lowercase hexadecimal characters.
bool skrot(std::string_view s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The part of `tekst` that its signature covers, ending in LF.
std::string czescPodpisana(std::string_view tekst) {
    std::size_t lf = tekst.rfind(kZnacznik);
    if (lf != std::string_view::npos) return std::string(tekst.substr(0, lf + 1));
    std::string wynik(tekst);
    if (wynik.empty() || wynik.back() != '\n') wynik += '\n';
    return wynik;
}

// `podpisana` followed by its signature line under the test key.
std::string podpisany(const std::string& podpisana) {
    std::string podpis = zimbrel::fuzz::podpiszTestowo(podpisana);
    sprawdz(podpis.size() == 128, "the test key signs");
    return podpisana + "podpis " + podpis + "\n";
}

// The signed part of a descriptor holding the fields of `w`.
std::string tekstWydania(const zimbrel::Wydanie& w) {
    std::string t = "ZIMBREL1\nnumer " + std::to_string(w.numer) + "\n";
    t += "spis " + w.spis + " " + std::to_string(w.spisIle) + " " + std::to_string(w.spisSpakowany) + "\n";
    t += "launcher " + w.launcher.sha + " " + std::to_string(w.launcher.ile) + " " +
         std::to_string(w.launcher.spakowane) + "\n";
    for (const auto& a : w.adresy) t += "adres " + a + "\n";
    return t;
}

// The limits every accepted descriptor keeps.
void sprawdzPola(const zimbrel::Wydanie& w) {
    sprawdz(w.numer >= 1, "the release number is at least 1");
    sprawdz(skrot(w.spis) && skrot(w.launcher.sha), "both digests are 64 lowercase hex");
    sprawdz(w.spisIle >= 1 && w.spisIle <= kNajwiekszaDlugosc, "the manifest length is in range");
    sprawdz(w.launcher.ile >= 1 && w.launcher.ile <= kNajwiekszaDlugosc,
            "the start program length is in range");
    for (const auto& a : w.adresy)
        sprawdz(!a.empty() && a.find(' ') == std::string::npos && a.find('\n') == std::string::npos,
                "an address is one word");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dane, std::size_t ile) {
    using namespace zimbrel;
    const KluczWydania& klucz = fuzz::kluczTestowy();
    std::string_view tekst(reinterpret_cast<const char*>(dane), ile);
    std::optional<Wydanie> takJakJest = czytajWydanie(tekst, klucz);
    if (takJakJest) sprawdzPola(*takJakJest);

    std::string podpisana = czescPodpisana(tekst);
    std::optional<Wydanie> w = czytajWydanie(podpisany(podpisana), klucz);
    if (takJakJest)
        sprawdz(w == takJakJest, "a signed part signed again reads the same");
    if (!w) return 0;
    sprawdzPola(*w);
    sprawdz(czytajWydanie(podpisany(tekstWydania(*w)), klucz) == w,
            "the written descriptor reads back the same");
    return 0;
}
