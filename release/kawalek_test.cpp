/*
 * Packs known content and checks that unpacking accepts only whole frames of the exact length, and
 * that the streamed and the one-call way agree on good and damaged input.
 */
#include "release/kawalek.h"

#include <gtest/gtest.h>
#include <zstd.h>

namespace zimbrel {
namespace {

// Compresses into a buffer of the worst-case size, then cuts it to the length that ZSTD_compress
// returned.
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
    // A frame without its last byte must fail even though the wanted length is right.
    EXPECT_FALSE(rozpakuj(z.substr(0, z.size() - 1), 100000));
    EXPECT_FALSE(rozpakuj("nie zstd", 8));
    EXPECT_EQ(rozpakuj(spakuj(""), 0), "");
}

// The streamed unpacking takes and refuses what the one-call unpacking does.
TEST(KawalekTest, UnpackingInPiecesAgreesWithTheWhole) {
    std::string dane;
    // 7919 leaves 15 modulo 26, which shares no factor with 26, so the text runs through all the
    // letters: a, p, e, t and so on.
    for (std::int64_t i = 0; i < 300000; ++i) dane += static_cast<char>('a' + (i * 7919) % 26);
    const std::string z = spakuj(dane);
    // `ile` is the length asked for; the case of two frames wants 300000 + 3 bytes, as both
    // contents count.
    struct Przypadek {
        const char* nazwa;
        std::string wejscie;
        std::int64_t ile;
    } przypadki[] = {
        {"exact", z, 300000},
        {"one byte short", z, 299999},
        {"one byte long", z, 300001},
        {"cut", z.substr(0, z.size() - 3), 300000},
        {"trailing garbage", z + "xyz", 300000},
        {"two frames", z + spakuj("abc"), 300003},
        {"not zstd", "nie zstd", 8},
        {"empty frame", spakuj(""), 0},
        {"empty input", "", 0},
        {"empty input, bytes wanted", "", 1},
    };
    for (const auto& c : przypadki) {
        std::string razem;
        bool ok = rozpakujPoKawalku(c.wejscie, c.ile, [&](std::string_view k) {
            EXPECT_LE(k.size(), std::size_t{1} << 20);
            razem.append(k);
            return true;
        });
        auto calosc = rozpakuj(c.wejscie, c.ile);
        EXPECT_EQ(ok, calosc.has_value()) << c.nazwa;
        // After a refusal `razem` may hold pieces handed on earlier, so only successes are
        // compared.
        if (ok && calosc) {
            EXPECT_EQ(razem, *calosc) << c.nazwa;
        }
    }
    // The receiver can stop it.
    EXPECT_FALSE(rozpakujPoKawalku(z, 300000, [](std::string_view) { return false; }));
}

}  // namespace
}  // namespace zimbrel
