/*
 * Checks the text form of the local state from both ends: hand-written inputs go through
 * czytajStanLokalny, and text built by naglowekStanu and liniaSladu must match byte for byte and
 * then read back to the same values. A bad header or invalid UTF-8 refuses the whole text, while a
 * malformed line below a good header is only skipped. The last test merges address lists.
 */
#include "engine/stan_lokalny.h"

#include <gtest/gtest.h>

namespace zimbrel {
namespace {

// The digest each reading asks for; a header naming another, such as the row of 64 letters b, is
// refused.
const std::string D(64, 'a');

TEST(StanLokalnyTest, HeaderDecidesWhetherTheFileCounts) {
    struct Przypadek {
        std::string tekst;
        bool przyjety;
        std::int64_t numer;
    };
    // One plus sign is accepted but +-4 is not, and twenty nines exceed the int64 range, so that
    // row is refused rather than clamped. The bytes ff and c0 af are never valid UTF-8, and they
    // refuse the text although its header is good.
    const Przypadek przypadki[] = {
        {"ZBSTAN1 42 " + D + "\n", true, 42},
        {"\n\n  ZBSTAN1   +7  " + D + "  \n", true, 7},
        {"ZBSTAN1 -3 " + D + "\n", true, -3},
        {"ZBSTAN1 42 " + D, true, 42},
        {"ZBSTAN1 abc " + D + "\n", false, 0},
        {"ZBSTAN1 4x2 " + D + "\n", false, 0},
        {"ZBSTAN1 +-4 " + D + "\n", false, 0},
        {"ZBSTAN1 99999999999999999999 " + D + "\n", false, 0},
        {"ZBSTAN1 42 " + D + " x\n", false, 0},
        {"ZBSTAN1 42\n", false, 0},
        {"ZBSTAN2 42 " + D + "\n", false, 0},
        {"ZBSTAN1 42 " + std::string(64, 'b') + "\n", false, 0},
        {"ZBSTAN1\t42 " + D + "\n", false, 0},
        {"", false, 0},
        {"\n\n", false, 0},
        {"ZBSTAN1 42 " + D + "\nadres \xff\n", false, 0},
        {"ZBSTAN1 42 " + D + "\nadres \xc0\xaf\n", false, 0},
    };
    for (const auto& p : przypadki) {
        auto stan = czytajStanLokalny(p.tekst, D);
        EXPECT_EQ(stan.has_value(), p.przyjety) << p.tekst;
        if (stan) {
            EXPECT_EQ(stan->numer, p.numer) << p.tekst;
        }
    }
}

TEST(StanLokalnyTest, FingerprintAndAddressLines) {
    // The line starting with inne has the four words of a fingerprint line, so only its first word
    // rules it out.
    std::string tekst = "ZBSTAN1 5 " + D +
                        "\n"
                        "f 10 1700000000123456789 data/a.pak\n"
                        "adres https://a.example/aktualizacje/\n"
                        "f 3 4 readme.txt\n"
                        "f 11 12 data/a.pak\n"  // a later line for a path wins
                        "f -1 5 ujemny\n"       // negative size: skipped
                        "f x 5 litery\n"        // not a number: skipped
                        "f 1 2 dwa slowa\n"     // five words: skipped
                        "f 1 2\n"               // three words: skipped
                        "adres\n"               // one word: skipped
                        "adres  http://b.example/ \n"
                        "inne 1 2 3\n";
    auto stan = czytajStanLokalny(tekst, D);
    ASSERT_TRUE(stan);
    EXPECT_EQ(stan->numer, 5);
    EXPECT_EQ(stan->adresy,
              (std::vector<std::string>{"https://a.example/aktualizacje/", "http://b.example/"}));
    EXPECT_EQ(stan->slady, (Slady{{"data/a.pak", {11, 12}}, {"readme.txt", {3, 4}}}));
}

TEST(StanLokalnyTest, WrittenLinesReadBack) {
    Slady slady{{"a", {0, -5}}, {"ZimbrelGra.app/Contents/MacOS/zimbrel-gra", {123, 456}}};
    std::vector<std::string> adresy{"https://x/aktualizacje/", "https://y/"};
    std::string tekst = naglowekStanu(-9, D, adresy);
    for (const auto& [p, s] : slady) tekst += liniaSladu(p, s);
    // The record for a comes last although it is given first: Slady iterates in byte order, and Z
    // (0x5a) sorts before a (0x61).
    EXPECT_EQ(tekst, "ZBSTAN1 -9 " + D +
                         "\nadres https://x/aktualizacje/\nadres https://y/\n"
                         "f 123 456 ZimbrelGra.app/Contents/MacOS/zimbrel-gra\nf 0 -5 a\n");
    EXPECT_EQ(liniaSladu("b/c", {1, 2}), "f 1 2 b/c\n");
    auto stan = czytajStanLokalny(tekst, D);
    ASSERT_TRUE(stan);
    EXPECT_EQ(stan->numer, -9);
    EXPECT_EQ(stan->adresy, adresy);
    EXPECT_EQ(stan->slady, slady);
}

TEST(StanLokalnyTest, RememberedAddressesGoFirst) {
    using L = std::vector<std::string>;
    EXPECT_EQ(scalAdresy({"X", "Y"}, {"Y", "Z"}), (L{"X", "Y", "Z"}));
    EXPECT_EQ(scalAdresy({}, {"A", "B", "A"}), (L{"A", "B"}));
    EXPECT_EQ(scalAdresy({"A"}, {}), (L{"A"}));
    // Duplicates among the remembered addresses stay; only additions are checked, so B is dropped
    // as known and C is added once.
    EXPECT_EQ(scalAdresy({"A", "B", "A"}, {"B", "C", "C"}), (L{"A", "B", "A", "C"}));
}

}  // namespace
}  // namespace zimbrel
