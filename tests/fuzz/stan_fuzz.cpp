// Fuzz target: the reader of the state file ".stan". Whatever it accepts must hold sizes of at
// least 0 and words without separators, and must read back the same once written out again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/stan_lokalny.h"
#include "tests/fuzz/sprawdz.h"

namespace {

using zimbrel::fuzz::sprawdz;

// The installed manifest's digest that every fuzzed file is checked against; the seeds carry it.
constexpr std::string_view kSkrot = "4addb9e43ad7a055dbd4b687ad10700c1bd2b8571f269169d178e170ce4548a9";

// True when `slowo` can stand as one word of a line: not empty, no space, no line feed.
bool slowo(std::string_view s) {
    return !s.empty() && s.find(' ') == std::string_view::npos &&
           s.find('\n') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dane, std::size_t ile) {
    using namespace zimbrel;
    std::string_view tekst(reinterpret_cast<const char*>(dane), ile);
    std::optional<StanLokalny> stan = czytajStanLokalny(tekst, kSkrot);
    if (!stan) return 0;

    std::string zapis = naglowekStanu(stan->numer, kSkrot, stan->adresy);
    for (const auto& adres : stan->adresy) sprawdz(slowo(adres), "an address is one word");
    for (const auto& [sciezka, slad] : stan->slady) {
        sprawdz(slowo(sciezka), "a fingerprint's path is one word");
        sprawdz(slad.ile >= 0, "a fingerprint's size is at least 0");
        zapis += liniaSladu(sciezka, slad);
    }
    std::optional<StanLokalny> znowu = czytajStanLokalny(zapis, kSkrot);
    sprawdz(znowu.has_value(), "the written state is accepted");
    sprawdz(znowu->numer == stan->numer && znowu->adresy == stan->adresy &&
                znowu->slady == stan->slady,
            "the written state reads back the same");
    sprawdz(!czytajStanLokalny(zapis, std::string(kSkrot.size(), '0')).has_value(),
            "a state bound to another manifest is refused");
    return 0;
}
