#include "start/ustawienia.h"

#include <gtest/gtest.h>

namespace zimbrel {
namespace {

Ustawienia zArgumentami(std::vector<std::string> argumenty,
                        std::map<std::string, std::string> srodowisko = {}) {
    argumenty.insert(argumenty.begin(), "/A/Zimbrel.app/Contents/MacOS/Zimbrel");
    return ustawieniaStartu(std::move(argumenty), std::move(srodowisko), "/home/gracz",
                            "/A/Zimbrel.app");
}

TEST(UstawieniaTest, OptionLookup) {
    struct Przypadek {
        std::vector<std::string> argumenty;
        std::optional<std::string> folder;
    };
    const Przypadek przypadki[] = {
        {{}, std::nullopt},
        {{"--folder"}, std::nullopt},                      // key as the last argument
        {{"--folder", "A", "--folder", "B"}, "A"},         // first occurrence wins
        {{"x", "--folder", "--folder", "B"}, "--folder"},  // the next element, whatever it is
        {{"--folder=/tmp/x"}, std::nullopt},               // joined form is not the option
        {{"--Folder", "A"}, std::nullopt},                 // case-sensitive
        {{"--napraw", "--folder", ""}, ""},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(zArgumentami(p.argumenty).opcja("--folder"), p.folder)
            << ::testing::PrintToString(p.argumenty);
    }
}

TEST(UstawieniaTest, DataFolderAndMarker) {
    auto domyslne = zArgumentami({"--folder"});
    EXPECT_EQ(domyslne.folder, "/home/gracz/Library/Application Support/Zimbrel");
    EXPECT_EQ(domyslne.plikStartu, "/home/gracz/Library/Application Support/Zimbrel/program-start");
    auto podane = zArgumentami({"--folder", "/dane/z/"});
    EXPECT_EQ(podane.folder, "/dane/z/");
    EXPECT_EQ(podane.plikStartu, "/dane/z//program-start");  // joined as text, never normalised
}

TEST(UstawieniaTest, BundleFromEnvironmentEvenWhenEmpty) {
    EXPECT_EQ(zArgumentami({}).pakiet, "/A/Zimbrel.app");
    EXPECT_EQ(zArgumentami({}, {{"ZIMBREL_PAKIET", "/B/Zimbrel.app"}}).pakiet, "/B/Zimbrel.app");
    auto puste = zArgumentami({}, {{"ZIMBREL_PAKIET", ""}});
    EXPECT_EQ(puste.pakiet, "");
    EXPECT_TRUE(puste.zmienna("ZIMBREL_PAKIET").has_value());
}

TEST(UstawieniaTest, LanguageChoice) {
    struct Przypadek {
        std::vector<std::string> argumenty;
        std::vector<std::string> jezyki;
        bool polski;
    };
    const Przypadek przypadki[] = {
        {{"--po-polsku", "--po-angielsku"}, {"en-US"}, true},
        {{"--po-angielsku", "--po-polsku"}, {"en-US"}, true},
        {{"--po-angielsku"}, {"pl-PL"}, false},
        {{}, {"pl-PL", "en-US"}, true},
        {{}, {"pl"}, true},
        {{}, {"en-PL", "pl-PL"}, false},
        {{}, {}, false},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(wybierzPolski(zArgumentami(p.argumenty), p.jezyki), p.polski)
            << ::testing::PrintToString(p.argumenty) << ::testing::PrintToString(p.jezyki);
    }
}

TEST(UstawieniaTest, FixedAddress) {
    auto brak = zArgumentami({"--adres"});
    ustawAdres(brak, "https://zimbrel.pl/aktualizacje/");
    EXPECT_FALSE(brak.stalyAdres);
    EXPECT_EQ(brak.adresDomyslny, "https://zimbrel.pl/aktualizacje/");

    auto staly = zArgumentami({"--adres", "http://127.0.0.1:8080/aktualizacje/"});
    ustawAdres(staly, "https://zimbrel.pl/aktualizacje/");
    EXPECT_TRUE(staly.stalyAdres);
    EXPECT_EQ(staly.opcja("--adres"), "http://127.0.0.1:8080/aktualizacje/");
}

}  // namespace
}  // namespace zimbrel
