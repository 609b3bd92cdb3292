/*
 * Checks the round trip between digest text and bytes, the refusal of malformed texts, and that
 * byte order follows text order.
 */
#include "shared/skrot_bajty.h"

#include <gtest/gtest.h>

#include <string>

namespace zimbrel {
namespace {

TEST(SkrotBajtyTest, ADigestTextComesBackAsItWentIn) {
    const std::string t = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    Skrot s(t);
    EXPECT_FALSE(s.pusty());
    EXPECT_EQ(s.hex(), t);
    EXPECT_TRUE(s == t);
    EXPECT_FALSE(s == std::string(64, 'a'));
    EXPECT_EQ(Skrot(s.hex()), s);
}

TEST(SkrotBajtyTest, AnyOtherTextIsNoDigest) {
    const std::string dobry(64, 'a');
    // Empty, one character short, one too many, then an uppercase letter, a letter beyond f and a
    // space; the last three have the right length, so only their first character can refuse them.
    for (const std::string& t :
         {std::string(), std::string(63, 'a'), std::string(65, 'a'), "A" + dobry.substr(1),
          "g" + dobry.substr(1), " " + dobry.substr(1)}) {
        Skrot s(t);
        EXPECT_TRUE(s.pusty()) << t;
        EXPECT_EQ(s.hex(), "") << t;
        EXPECT_TRUE(s == std::string_view()) << t;
        EXPECT_FALSE(s == dobry) << t;
    }
}

TEST(SkrotBajtyTest, OrderIsTheOrderOfTheTexts) {
    // The last bytes are 0x0f and 0x10: 15 < 16, just as "0f" sorts before "10".
    Skrot a(std::string(63, '0') + "f"), b(std::string(62, '0') + "10");
    EXPECT_LT(a.hex(), b.hex());
    EXPECT_LT(a, b);
}

}  // namespace
}  // namespace zimbrel
