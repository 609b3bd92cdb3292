/*
 * Runs tables of arguments, environments and languages through the settings code and compares the
 * results. The cases go mostly through `zArgumentami`, which fixes the home folder, the bundle and
 * the working folder, so expected paths can be written out in full. Nothing here touches the disk:
 * paths are handled as text and the folders named need not exist.
 */
#include "start/ustawienia.h"

#include <gtest/gtest.h>

namespace zimbrel {
namespace {

Ustawienia zArgumentami(std::vector<std::string> argumenty,
                        std::map<std::string, std::string> srodowisko = {}) {
    // Puts the executable's path first, as in a real argument list; cases then list only what
    // follows it.
    argumenty.insert(argumenty.begin(), "/A/Zimbrel.app/Contents/MacOS/Zimbrel");
    return ustawieniaStartu(std::move(argumenty), std::move(srodowisko), "/home/gracz",
                            "/A/Zimbrel.app", "/praca");
}

TEST(UstawieniaTest, TheRateCapFromTheOptionOrTheEnvironment) {
    struct {
        std::vector<std::string> argumenty;
        std::map<std::string, std::string> srodowisko;
        // In bytes a second, while the inputs are in KB of 1000 bytes: "500" gives 500 * 1000.
        std::int64_t naSekunde;
    } przypadki[] = {
        {{"--najwyzej", "500"}, {}, 500'000},
        {{}, {{"ZIMBREL_NAJWYZEJ", "200"}}, 200'000},
        {{"--najwyzej", "300"}, {{"ZIMBREL_NAJWYZEJ", "200"}}, 300'000},
        {{}, {}, 0},
        {{"--najwyzej", "0"}, {}, 0},
        {{"--najwyzej", "12x"}, {}, 0},
        {{}, {{"ZIMBREL_NAJWYZEJ", "-5"}}, 0},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(najwyzejNaSekunde(zArgumentami(p.argumenty, p.srodowisko)), p.naSekunde)
            << p.naSekunde;
    }
}

TEST(UstawieniaTest, OptionLookup) {
    struct Przypadek {
        std::vector<std::string> argumenty;
        // nullopt and "" are different results: an empty value still counts as given, as the last
        // case shows.
        std::optional<std::string> adres;
    };
    const Przypadek przypadki[] = {
        {{}, std::nullopt},
        {{"--adres"}, std::nullopt},                    // key as the last argument
        {{"--adres", "A", "--adres", "B"}, "A"},        // first occurrence wins
        {{"x", "--adres", "--adres", "B"}, "--adres"},  // the next element, whatever it is
        {{"--adres=/tmp/x"}, std::nullopt},             // joined form is not the option
        {{"--Adres", "A"}, std::nullopt},               // case-sensitive
        {{"--napraw", "--adres", ""}, ""},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(zArgumentami(p.argumenty).opcja("--adres"), p.adres)
            << ::testing::PrintToString(p.argumenty);
    }
}

TEST(UstawieniaTest, DataFolderAndMarker) {
    // With "--folder" as the last argument there is no value to rewrite or return, so the default
    // under the home folder applies.
    auto domyslne = zArgumentami({"--folder"});
    EXPECT_EQ(domyslne.folder, "/home/gracz/Library/Application Support/Zimbrel");
    EXPECT_EQ(domyslne.plikStartu, "/home/gracz/Library/Application Support/Zimbrel/program-start");
    // An absolute path is returned before any normalising, so its trailing slash stays and the
    // marker's path gets two slashes.
    auto podane = zArgumentami({"--folder", "/dane/z/"});
    EXPECT_EQ(podane.folder, "/dane/z/");
    EXPECT_EQ(podane.plikStartu, "/dane/z//program-start");  // joined as text, never normalised
}

// Paths given relative to the working folder at start are made absolute once, so that a later
// change of folder (the game is started in its own) does not move them.
TEST(UstawieniaTest, RelativePathsMadeAbsolute) {
    struct Przypadek {
        const char* dana;
        const char* wynik;
    };
    const Przypadek przypadki[] = {
        {"dane", "/praca/dane"},
        {"./dane/", "/praca/dane"},
        {"../inne/dane", "/inne/dane"},
        {"a/../b", "/praca/b"},
        {".", "/praca"},
        {"/dane/z/", "/dane/z/"},  // absolute: as given
        {"", ""},
    };
    for (const auto& p : przypadki) {
        // One given path goes in at five places, three options and two variables. `folder` and
        // `pakiet` are derived from the first option and the first variable, so they must show the
        // same rewritten text as the lookups.
        auto u = zArgumentami({"--folder", p.dana, "--cel", p.dana, "--ustawienia", p.dana},
                              {{"ZIMBREL_PAKIET", p.dana}, {"ZIMBREL_ZRZUTY", p.dana}});
        EXPECT_EQ(u.folder, p.wynik) << p.dana;
        EXPECT_EQ(u.opcja("--folder"), p.wynik) << p.dana;
        EXPECT_EQ(u.opcja("--cel"), p.wynik) << p.dana;
        EXPECT_EQ(u.opcja("--ustawienia"), p.wynik) << p.dana;
        EXPECT_EQ(u.pakiet, p.wynik) << p.dana;
        EXPECT_EQ(u.zmienna("ZIMBREL_ZRZUTY"), p.wynik) << p.dana;
    }
    // The folder has lost any trailing slash by the time the marker's name is appended, so a
    // relative folder gives a single slash.
    EXPECT_EQ(zArgumentami({"--folder", "dane"}).plikStartu, "/praca/dane/program-start");
    // Only the first "--folder" is the option; a later one and other options stay as given.
    auto u = zArgumentami({"--adres", "a/b", "--folder", "x", "--folder", "y"});
    // "a/b" looks like a relative path but belongs to "--adres", which is not among the rewritten
    // keys.
    EXPECT_EQ(u.argumenty,
              (std::vector<std::string>{"/A/Zimbrel.app/Contents/MacOS/Zimbrel", "--adres", "a/b",
                                        "--folder", "/praca/x", "--folder", "y"}));
    // Calls `ustawieniaStartu` directly because the helper's home folder and bundle are already
    // absolute; here both are relative, which shows that the defaults are resolved as well.
    auto wzgledne = ustawieniaStartu({"Zimbrel", "--folder", "dane"}, {}, "dom", "A.app", "/praca");
    EXPECT_EQ(wzgledne.pakiet, "/praca/A.app");
    EXPECT_EQ(ustawieniaStartu({"Zimbrel"}, {}, "dom", "A.app", "/praca").folder,
              "/praca/dom/Library/Application Support/Zimbrel");
}

TEST(UstawieniaTest, BundleFromEnvironmentEvenWhenEmpty) {
    EXPECT_EQ(zArgumentami({}).pakiet, "/A/Zimbrel.app");
    EXPECT_EQ(zArgumentami({}, {{"ZIMBREL_PAKIET", "/B/Zimbrel.app"}}).pakiet, "/B/Zimbrel.app");
    // A variable that is present but empty still wins over the main bundle, since the choice
    // depends on presence and an empty path is left unchanged.
    auto puste = zArgumentami({}, {{"ZIMBREL_PAKIET", ""}});
    EXPECT_EQ(puste.pakiet, "");
    // Presence has a meaning of its own: `wykonajProgram` and `usunWlasnyZnacznik` test whether
    // the variable exists, not what it holds.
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
    // The first two rows differ only in the order of the options, and Polish wins in both. "en-PL"
    // gives English because only the start of the first language is compared, and the later
    // "pl-PL" is not looked at.
    for (const auto& p : przypadki) {
        EXPECT_EQ(wybierzPolski(zArgumentami(p.argumenty), p.jezyki), p.polski)
            << ::testing::PrintToString(p.argumenty) << ::testing::PrintToString(p.jezyki);
    }
}

TEST(UstawieniaTest, FixedAddress) {
    // A key without a value does not fix the address.
    auto brak = zArgumentami({"--adres"});
    ustawAdres(brak, "https://zimbrel.pl/aktualizacje/");
    EXPECT_FALSE(brak.stalyAdres);
    EXPECT_EQ(brak.adresDomyslny, "https://zimbrel.pl/aktualizacje/");

    auto staly = zArgumentami({"--adres", "http://127.0.0.1:8080/aktualizacje/"});
    // The built-in address is stored even when "--adres" is given; the flag records that the
    // option is there, and its value is still read through `opcja`.
    ustawAdres(staly, "https://zimbrel.pl/aktualizacje/");
    EXPECT_TRUE(staly.stalyAdres);
    EXPECT_EQ(staly.opcja("--adres"), "http://127.0.0.1:8080/aktualizacje/");
}

}  // namespace
}  // namespace zimbrel
