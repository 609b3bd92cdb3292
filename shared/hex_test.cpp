#include "shared/hex.h"

#include <gtest/gtest.h>

namespace zimbrel {
namespace {

TEST(ZHex, DecodesLowercasePairsOfTheExactLength) {
    EXPECT_EQ(zHex("00ff7a", 3), std::string("\x00\xff\x7a", 3));
    EXPECT_EQ(zHex("", 0), std::string());
    EXPECT_TRUE(poprawnyHex("00ff7a", 3));
    for (auto [tekst, n] :
         std::initializer_list<std::pair<const char*, std::size_t>>{{"00FF7A", 3},
                                                                    {"00ff7", 3},
                                                                    {"00ff7a0", 3},
                                                                    {"00ff7a", 2},
                                                                    {"0g", 1},
                                                                    {" 0", 1},
                                                                    {"0-", 1},
                                                                    {"\xc3\xb3", 1}}) {
        EXPECT_FALSE(zHex(tekst, n)) << tekst;
        EXPECT_FALSE(poprawnyHex(tekst, n)) << tekst;
    }
}

TEST(NaHex, EveryByteValueRoundTrips) {
    std::string bajty;
    for (int i = 0; i < 256; ++i) bajty += static_cast<char>(i);
    std::string tekst = naHex(bajty);
    EXPECT_EQ(tekst.substr(0, 8), "00010203");
    EXPECT_EQ(tekst.substr(tekst.size() - 4), "feff");
    EXPECT_EQ(zHex(tekst, 256), bajty);
    EXPECT_EQ(naHex(""), "");
}

}  // namespace
}  // namespace zimbrel
