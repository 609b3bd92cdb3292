// Every command-line tool, the start program too, answers --help and --version on standard output
// with exit 0 without a display, and a call it cannot serve with one line on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"
#include "tests/wspolne/proces_potomny.h"

namespace zimbrel {
namespace {

using namespace testy;

struct Wynik {
    int kod = -1;
    std::string wyjscie, bledy;
};

Wynik uruchom(const FolderTymczasowy& f, const std::string& program,
              const std::vector<std::string>& argumenty) {
    Uruchomienie u;
    u.argumenty = {program};
    u.argumenty.insert(u.argumenty.end(), argumenty.begin(), argumenty.end());
    u.srodowisko = srodowiskoZeZmianami({"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
    u.wyjscie = f / "wyjscie";
    u.bledy = f / "bledy";
    ProcesPotomny p(u);
    Wynik w;
    w.kod = p.czekaj(std::chrono::seconds(30)).has_value() ? p.kod().value_or(-1) : -1;
    w.wyjscie = czytajPlik(f / "wyjscie");
    w.bledy = czytajPlik(f / "bledy");
    return w;
}

TEST(NarzedziaTest, HelpAndVersionWithoutADisplay) {
    const std::string b = ZIMBREL_BUDOWA;
    struct Narzedzie {
        std::string nazwa, program;
    } narzedzia[] = {
        {"zimbrel-wydaj", b + "/zimbrel-wydaj"},
        {"zimbrel-aktualizuj", b + "/zimbrel-aktualizuj"},
        {"zimbrel-podglad", b + "/zimbrel-podglad.app/Contents/MacOS/zimbrel-podglad"},
        {"Zimbrel", b + "/Zimbrel.app/Contents/MacOS/Zimbrel"},
    };
    for (const auto& n : narzedzia) {
        FolderTymczasowy f;
        auto w = uruchom(f, n.program, {"--help"});
        EXPECT_EQ(w.kod, 0) << n.nazwa << w.bledy;
        EXPECT_TRUE(w.wyjscie.starts_with("usage: " + n.nazwa + " ")) << n.nazwa << w.wyjscie;
        EXPECT_EQ(w.bledy, "") << n.nazwa;
        w = uruchom(f, n.program, {"--version"});
        EXPECT_EQ(w.kod, 0) << n.nazwa;
        EXPECT_EQ(w.wyjscie, n.nazwa + " " ZIMBREL_WERSJA_TESTU "\n") << n.nazwa;
    }
    FolderTymczasowy f;
    // The start program without a display: one line and a non-zero exit, not Qt's abort.
    auto bez = uruchom(f, b + "/Zimbrel.app/Contents/MacOS/Zimbrel", {"--folder", f / "dane"});
    EXPECT_EQ(bez.kod, 1);
    EXPECT_EQ(bez.bledy, "Zimbrel: no display to open the window on (DISPLAY is not set)\n");
    auto w = uruchom(f, b + "/zimbrel-aktualizuj", {"--folder"});
    EXPECT_EQ(w.kod, 64);
    EXPECT_EQ(w.wyjscie, "");
    EXPECT_EQ(std::count(w.bledy.begin(), w.bledy.end(), '\n'), 1) << w.bledy;
}

}  // namespace
}  // namespace zimbrel
