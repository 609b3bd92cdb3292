#include "tools/wydaj/krojenie.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <map>
#include <numeric>

#include "shared/skrot.h"
#include "tools/wydaj/stanowisko_test.h"

namespace zimbrel {
namespace {

using testy::FolderTymczasowy;
using testy::losowe;

// The digests of the chunks of `dane`, with how often each occurs.
std::map<std::string, int> kawalki(std::string_view dane) {
    std::map<std::string, int> wynik;
    std::size_t od = 0;
    for (std::size_t n : potnij(dane)) {
        ++wynik[skrotDanych(dane.substr(od, n))];
        od += n;
    }
    return wynik;
}

TEST(KrojenieTest, LengthsStayWithinBoundsAndCoverTheData) {
    for (const std::string& dane :
         {losowe(24 << 20, 1), std::string(9 << 20, '\0'), std::string(kawalekMin, 'a'),
          std::string(kawalekMin + 1, 'a'), std::string("x"), std::string()}) {
        auto d = potnij(dane);
        EXPECT_EQ(std::accumulate(d.begin(), d.end(), std::size_t{0}), dane.size());
        for (std::size_t i = 0; i < d.size(); ++i) {
            EXPECT_LE(d[i], kawalekMax);
            EXPECT_GE(d[i], 1u);
            if (i + 1 < d.size()) {
                EXPECT_GE(d[i], kawalekMin);
            }
        }
    }
    auto d = potnij(losowe(64 << 20, 2));
    double srednio = (64 << 20) / static_cast<double>(d.size());
    EXPECT_GT(srednio, 0.6 * kawalekSredni);
    EXPECT_LT(srednio, 2.0 * kawalekSredni);
}

TEST(KrojenieTest, AFileIsCutAsItsBytesAre) {
    FolderTymczasowy f;
    std::string dane = losowe(13 << 20, 3) + std::string(5 << 20, 'z') + losowe(777, 4);
    testy::zapiszPlik(f / "plik", dane);
    // The expected length only sizes the buffer: a wrong one changes nothing.
    for (std::size_t rozmiar : {2 * kawalekMax, dane.size(), std::size_t{10}, std::size_t{0}}) {
        KrojeniePliku k(::open((f / "plik").c_str(), O_RDONLY), rozmiar);
        std::vector<std::size_t> z_pliku;
        std::string sklejone;
        while (auto c = k.nastepny()) {
            z_pliku.push_back(c->size());
            sklejone += *c;
        }
        EXPECT_EQ(k.bladOdczytu(), 0);
        EXPECT_EQ(z_pliku, potnij(dane)) << rozmiar;
        EXPECT_EQ(sklejone, dane) << rozmiar;
    }
}

TEST(KrojenieTest, AnInsertionChangesOnlyTheChunksAroundIt) {
    std::string dane = losowe(48 << 20, 5);
    auto przed = kawalki(dane);
    for (std::size_t gdzie : {std::size_t{10}, dane.size() / 2, dane.size() - 10}) {
        std::string zmienione = dane;
        zmienione.insert(gdzie, 1, '!');
        int nowe = 0;
        for (const auto& [sha, ile] : kawalki(zmienione)) nowe += przed.count(sha) ? 0 : ile;
        EXPECT_GE(nowe, 1) << gdzie;
        EXPECT_LE(nowe, 3) << gdzie;
    }
}

}  // namespace
}  // namespace zimbrel
