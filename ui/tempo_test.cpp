/*
 * Builds a Tempo from a hand-made map for each case and checks both conversions, so the real
 * environment plays no part.
 */
#include "ui/tempo.h"

#include <gtest/gtest.h>

namespace zimbrel {
namespace {

TEST(Tempo, OnlyAFactorFromOneToAThousandSpeedsTheWaits) {
    struct Przypadek {
        const char* wartosc;  // nullptr: no variable
        double razy;
    };
    // Both ends of the range and a fraction are accepted; values just outside it, an empty string,
    // trailing letters and a negative number all fall back to 1.
    const Przypadek przypadki[] = {{nullptr, 1}, {"30", 30}, {"1000", 1000},
                                   {"2.5", 2.5}, {"0.5", 1}, {"1001", 1},
                                   {"", 1},      {"30s", 1}, {"-30", 1}};
    for (const auto& p : przypadki) {
        std::map<std::string, std::string> srodowisko;
        if (p.wartosc) srodowisko["ZIMBREL_TEMPO"] = p.wartosc;
        const Tempo t(srodowisko);
        const char* nazwa = p.wartosc ? p.wartosc : "(none)";
        EXPECT_DOUBLE_EQ(t.ile(3), 3 * p.razy) << nazwa;
        EXPECT_EQ(t.ms(800), std::max(1, static_cast<int>(800 / p.razy))) << nazwa;
    }
}

}  // namespace
}  // namespace zimbrel
