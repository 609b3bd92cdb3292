// Fuzz target: the reader of the state file ".stan". It must give what an independent model of
// the format gives, and what it accepts must read back the same once written out again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/stan_lokalny.h"
#include "tests/fuzz/sprawdz.h"
#include "tests/fuzz/wzorzec.h"

namespace {

using zimbrel::StanLokalny;
using zimbrel::fuzz::sprawdz;
namespace wz = zimbrel::fuzz::wzorzec;

// The installed manifest's digest that every fuzzed file is checked against; the seeds carry it.
constexpr std::string_view kSkrot =
    "4addb9e43ad7a055dbd4b687ad10700c1bd2b8571f269169d178e170ce4548a9";

// The model: UTF-8; a first line of exactly "ZBSTAN1", a number and the digest; then "f" lines of
// four words whose size (at least 0) and time are numbers, the last for a path winning, and
// "adres" lines of two words; anything else skipped.
std::optional<StanLokalny> wzorzec(std::string_view tekst, std::string_view skrot) {
    if (!wz::utf8(tekst)) return std::nullopt;
    auto linie = wz::linie(tekst);
    if (linie.empty()) return std::nullopt;
    auto naglowek = wz::slowa(linie[0]);
    if (naglowek.size() != 3 || naglowek[0] != "ZBSTAN1" || naglowek[2] != skrot)
        return std::nullopt;
    auto numer = wz::liczba(naglowek[1]);
    if (!numer) return std::nullopt;
    StanLokalny stan;
    stan.numer = *numer;
    for (std::size_t i = 1; i < linie.size(); ++i) {
        auto s = wz::slowa(linie[i]);
        if (s.size() == 4 && s[0] == "f") {
            auto ile = wz::liczba(s[1]), czas = wz::liczba(s[2]);
            if (ile && czas && *ile >= 0) stan.slady[s[3]] = {*ile, *czas};
        } else if (s.size() == 2 && s[0] == "adres") {
            stan.adresy.push_back(s[1]);
        }
    }
    return stan;
}

bool rowne(const std::optional<StanLokalny>& a, const std::optional<StanLokalny>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->numer == b->numer && a->adresy == b->adresy && a->slady == b->slady);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dane, std::size_t ile) {
    using namespace zimbrel;
    std::string_view tekst(reinterpret_cast<const char*>(dane), ile);
    std::optional<StanLokalny> stan = czytajStanLokalny(tekst, kSkrot);
    sprawdz(rowne(stan, wzorzec(tekst, kSkrot)), "the reader agrees with the model");
    if (!stan) return 0;

    std::string zapis = naglowekStanu(stan->numer, kSkrot, stan->adresy);
    for (const auto& [sciezka, slad] : stan->slady) zapis += liniaSladu(sciezka, slad);
    sprawdz(rowne(czytajStanLokalny(zapis, kSkrot), stan), "the written state reads back the same");
    sprawdz(!czytajStanLokalny(zapis, std::string(kSkrot.size(), '0')),
            "a state bound to another manifest is refused");
    return 0;
}
