/*
 * Checks what the start program hands to the game: its arguments, its environment, the path of its
 * executable and the rule that recognises its window. The first two tests build their settings
 * through one helper, which feeds fixed arguments and a fixed environment to ustawieniaStartu, so
 * no result depends on the computer running them.
 */
#include "start/gra_start.h"

#include <gtest/gtest.h>

namespace zimbrel {
namespace {

Ustawienia ustawieniaGracza(std::vector<std::string> argumenty, bool poPolsku) {
    auto u =
        ustawieniaStartu(std::move(argumenty),
                         {{"ZIMBREL_PAKIET", "/p"}, {"ZIMBREL_PROGRAM", "stary"}, {"PATH", "/bin"}},
                         "/home/g", "/A/Zimbrel.app", "/praca");
    // Set after ustawieniaStartu so that the expected ZIMBREL_PROGRAM comes from this field, not
    // from the "stary" value in the environment above.
    u.pakiet = "/Applications/Zimbrel.app";
    u.poPolsku = poPolsku;
    return u;
}

TEST(GraStartTest, Arguments) {
    EXPECT_EQ(argumentyGry(ustawieniaGracza({"/x/Zimbrel"}, true)),
              (std::vector<std::string>{"-ApplePersistenceIgnoreState", "YES"}));
    EXPECT_EQ(
        argumentyGry(ustawieniaGracza({"/x/Zimbrel", "--ustawienia", "/tmp/u"}, true)),
        (std::vector<std::string>{"-ApplePersistenceIgnoreState", "YES", "--user-dir=/tmp/u"}));
}

TEST(GraStartTest, Environment) {
    auto s = srodowiskoGry(ustawieniaGracza(
        {"/x/Zimbrel", "--z-gry", "--folder", "/data", "--napraw", "--po-wymianie"}, true));
    EXPECT_EQ(s.count("ZIMBREL_PAKIET"), 0u);
    EXPECT_EQ(s["ZIMBREL_PROGRAM"], "/Applications/Zimbrel.app");
    EXPECT_EQ(s["ZIMBREL_JEZYK_KOMPUTERA"], "pl");
    // The hand-over flags and the repair flag are left out, while --folder keeps its value; one
    // item per line, the program's own path first.
    EXPECT_EQ(s["ZIMBREL_OPCJE"], "/x/Zimbrel\n--folder\n/data");
    EXPECT_EQ(s["PATH"], "/bin");
    EXPECT_EQ(srodowiskoGry(ustawieniaGracza({"/x/Zimbrel"}, false))["ZIMBREL_JEZYK_KOMPUTERA"],
              "en");
}

TEST(GraStartTest, ExecutablePath) {
    EXPECT_EQ(sciezkaGry("/d/gra/"), "/d/gra/ZimbrelGra.app/Contents/MacOS/zimbrel-gra");
}

TEST(GraStartTest, GameWindowTest) {
    using platforma::OknoNaEkranie;
    // The limit is exclusive: 301 passes and 300 does not. A matching size is not enough, as
    // another process or an unknown one is refused at 640.
    EXPECT_TRUE(oknoGry(OknoNaEkranie{1, 42, 301}, 42));
    EXPECT_FALSE(oknoGry(OknoNaEkranie{1, 42, 300}, 42));
    EXPECT_FALSE(oknoGry(OknoNaEkranie{1, 43, 640}, 42));
    EXPECT_FALSE(oknoGry(OknoNaEkranie{1, std::nullopt, 640}, 42));
}

}  // namespace
}  // namespace zimbrel
