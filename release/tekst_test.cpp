/*
 * Checks number, UTF-8, word, line and trimming functions on short literals, mostly at the edges
 * of what they accept. Non-ASCII input is largely written as byte escapes, so the exact sequence
 * under test is visible.
 */
#include "release/tekst.h"

#include <gtest/gtest.h>

#include "release/wydanie.h"

namespace zimbrel {
namespace {

TEST(Liczba, ReadsOnlySignedDecimalWordsWithin64Bits) {
    // Both ends of the 64-bit range stand beside their first neighbours outside it, which catches
    // an overflow check that is off by one.
    struct Przypadek {
        const char* slowo;
        std::optional<std::int64_t> wynik;
    } przypadki[] = {
        {"0", 0},
        {"5", 5},
        {"+5", 5},
        {"-3", -3},
        {"-0", 0},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"5x", std::nullopt},
        {"x5", std::nullopt},
        {"+-5", std::nullopt},
        {" 5", std::nullopt},
        {"5\t", std::nullopt},
        {"1e3", std::nullopt},
        {"\xd9\xa5", std::nullopt},  // an Arabic-Indic digit five
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(liczba(p.slowo), p.wynik) << '"' << p.slowo << '"';
        // `liczbaSlowa` is expected to give 0 wherever `liczba` gives nothing, so "x5" and "0"
        // look the same through it.
        EXPECT_EQ(liczbaSlowa(p.slowo), p.wynik.value_or(0)) << '"' << p.slowo << '"';
    }
}

TEST(PoprawneUtf8, RefusesMalformedSequences) {
    EXPECT_TRUE(poprawneUtf8(""));
    EXPECT_TRUE(poprawneUtf8("zły podpis \xe2\x82\xac \xf0\x9f\x98\x80"));
    // In turn: a byte that never occurs, a cut sequence, two overlong forms, a surrogate, a value
    // above U+10FFFF, a five-byte form, a stray continuation byte and a cut three-byte sequence.
    for (const char* zle : {"\xff", "\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80",
                            "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80", "a\x80", "\xe2\x82"}) {
        EXPECT_FALSE(poprawneUtf8(zle)) << testing::PrintToString(std::string(zle));
    }
}

TEST(Slowa, SplitAtRunsOfSpacesOnly) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(slowa("  a  b c "), (V{"a", "b", "c"}));
    EXPECT_EQ(slowa("numer\t5"), (V{"numer\t5"}));
    EXPECT_EQ(slowa("   "), V{});
    EXPECT_EQ(niepusteLinie("\na\n\n b\n"), (V{"a", " b"}));
    // The CR stays at the end of the line, as LF alone separates lines.
    EXPECT_EQ(niepusteLinie("a\r\nb"), (V{"a\r", "b"}));
}

TEST(Przytnij, RemovesUnicodeWhiteSpaceAtBothEnds) {
    EXPECT_EQ(przytnij(" \t\r\n ab c\r\n\n"), "ab c");
    EXPECT_EQ(przytnij("\xc2\xa0"
                       "ab"
                       "\xe2\x80\xa8\xe3\x80\x80"),
              "ab");
    // The last letter takes two bytes and must be decoded whole and kept.
    EXPECT_EQ(przytnij("ab\xc3\xb3"), "ab\xc3\xb3");
    EXPECT_EQ(przytnij(" \n "), "");
}

}  // namespace
}  // namespace zimbrel
