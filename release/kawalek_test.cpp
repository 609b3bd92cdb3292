#include "release/kawalek.h"

#include <gtest/gtest.h>
#include <zstd.h>

namespace zimbrel {
namespace {

std::string spakuj(const std::string& dane) {
    std::string wynik(ZSTD_compressBound(dane.size()), '\0');
    wynik.resize(ZSTD_compress(wynik.data(), wynik.size(), dane.data(), dane.size(), 3));
    return wynik;
}

TEST(KawalekTest, UnpacksOnlyToTheExactLength) {
    std::string dane(100000, 'x');
    std::string z = spakuj(dane);
    EXPECT_EQ(rozpakuj(z, 100000), dane);
    EXPECT_FALSE(rozpakuj(z, 99999));
    EXPECT_FALSE(rozpakuj(z, 100001));
    EXPECT_FALSE(rozpakuj(z.substr(0, z.size() - 1), 100000));
    EXPECT_FALSE(rozpakuj("nie zstd", 8));
    EXPECT_EQ(rozpakuj(spakuj(""), 0), "");
}

}  // namespace
}  // namespace zimbrel
