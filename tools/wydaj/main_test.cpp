// The command line, run as the real binary.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "tools/wydaj/stanowisko_test.h"
#include "ustawienia_budowy.h"

namespace zimbrel {
namespace {

using testy::czytajPlik;
using testy::Stanowisko;
using testy::zapiszPlik;

// The start program this build made: the one executable `wydaj` takes as --program.
const std::string programStartowy =
    std::string(ZIMBREL_BUDOWA) + "/Zimbrel.app/Contents/MacOS/Zimbrel";

struct Wynik {
    int kod = -1;
    std::string wyjscie, bledy;
};

// Runs zimbrel-wydaj with `argumenty` (words without quotes or spaces), stdout and stderr to files.
Wynik uruchom(const testy::FolderTymczasowy& f, const std::string& argumenty) {
    std::string polecenie = std::string(ZIMBREL_BUDOWA) + "/zimbrel-wydaj " + argumenty + " >" +
                            (f / "wyjscie") + " 2>" + (f / "bledy") + " </dev/null";
    int s = std::system(polecenie.c_str());
    Wynik w;
    w.kod = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    w.wyjscie = czytajPlik(f / "wyjscie");
    w.bledy = czytajPlik(f / "bledy");
    return w;
}

TEST(PolecenieTest, HelpForEveryCommand) {
    testy::FolderTymczasowy f;
    auto ogolna = uruchom(f, "--help");
    EXPECT_EQ(ogolna.kod, 0);
    EXPECT_NE(ogolna.wyjscie.find("usage: zimbrel-wydaj COMMAND"), std::string::npos);
    for (std::string p : {"klucz", "wydaj", "sprawdz", "sprzataj", "przywroc"}) {
        // Both ways give the command's own help, not the top-level one.
        auto w = uruchom(f, p + " --help");
        EXPECT_EQ(w.kod, 0) << p;
        EXPECT_TRUE(w.wyjscie.starts_with("usage: zimbrel-wydaj " + p + " ")) << p << w.wyjscie;
        EXPECT_EQ(uruchom(f, "help " + p).wyjscie, w.wyjscie) << p;
    }
    auto w = uruchom(f, "--version");
    EXPECT_EQ(w.kod, 0);
    EXPECT_EQ(w.wyjscie, "zimbrel-wydaj " ZIMBREL_WERSJA_TESTU "\n");
    w = uruchom(f, "");
    EXPECT_EQ(w.kod, 2);
}

TEST(PolecenieTest, KeyPublishCheck) {
    Stanowisko s;
    // A new key: mode 0600, its public half on stdout, never overwritten.
    auto w = uruchom(s.f, "klucz " + (s.f / "nowy.pem"));
    ASSERT_EQ(w.kod, 0) << w.bledy;
    std::string blad;
    EXPECT_EQ(w.wyjscie, *kluczPubliczny(s.f / "nowy.pem", &blad) + "\n");
    struct stat st;
    ASSERT_EQ(::stat((s.f / "nowy.pem").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    w = uruchom(s.f, "klucz " + (s.f / "nowy.pem"));
    EXPECT_EQ(w.kod, 1);
    EXPECT_NE(w.bledy.find(s.f / "nowy.pem"), std::string::npos) << w.bledy;

    // The build's own development key publishes a release this build trusts.
    std::string klucz = ZIMBREL_KLUCZ_DEWELOPERSKI;
    std::string publiczny = budowa::kluczWydania;
    if (klucz.empty()) {
        klucz = s.f / "nowy.pem";
        publiczny = *kluczPubliczny(klucz, &blad);
    }
    std::string wydaj = "wydaj --klucz " + klucz + " --gra " + s.gra + " --program " +
                        programStartowy +
                        " --adres https://cdn.example.com/aktualizacje/ --poziom=5 ";
    w = uruchom(s.f, wydaj + "--numer 2 " + s.magazyn);
    ASSERT_EQ(w.kod, 0) << w.bledy;
    EXPECT_NE(w.wyjscie.find("published release 2"), std::string::npos) << w.wyjscie;
    // Not a terminal: no progress line.
    EXPECT_EQ(w.bledy, "");
    w = uruchom(s.f, "sprawdz --publiczny " + publiczny + " " + s.magazyn);
    EXPECT_EQ(w.kod, 0) << w.wyjscie << w.bledy;
    EXPECT_NE(w.wyjscie.find("release 2 (wydanie-mac.txt)\n"), std::string::npos) << w.wyjscie;
    EXPECT_NE(w.wyjscie.find("ok: release 2 (wydanie-mac.txt) is sound"), std::string::npos)
        << w.wyjscie;

    // A lower number is refused and named.
    w = uruchom(s.f, wydaj + "--numer 1 " + s.magazyn);
    EXPECT_EQ(w.kod, 1);
    EXPECT_NE(w.bledy.find("already publishes release 2"), std::string::npos) << w.bledy;
    w = uruchom(s.f, wydaj + "--numer 1 --wymus-numer " + s.magazyn);
    EXPECT_EQ(w.kod, 0) << w.bledy;

    // A damaged store fails the check, naming the object.
    auto spis = std::filesystem::directory_iterator(s.magazyn + "/spis")->path();
    std::filesystem::remove(spis);
    w = uruchom(s.f, "sprawdz --publiczny " + publiczny + " " + s.magazyn);
    EXPECT_EQ(w.kod, 1);
    EXPECT_NE(w.wyjscie.find("problem: spis/"), std::string::npos) << w.wyjscie;
    // Nothing says "ok" about a store with a problem.
    EXPECT_EQ(w.wyjscie.find("ok"), std::string::npos) << w.wyjscie;
    w = uruchom(s.f, "sprawdz --publiczny ABC " + s.magazyn);
    EXPECT_EQ(w.kod, 2);
}

TEST(PolecenieTest, ShowsProgressOnATerminal) {
    Stanowisko s;
    // `script` gives the command a terminal and copies what it writes there.
    std::string polecenie = "script -qec '" + std::string(ZIMBREL_BUDOWA) +
                            "/zimbrel-wydaj wydaj --klucz " + (s.f / "klucz.pem") + " --gra " +
                            s.gra + " --program " + programStartowy + " --numer 1 " + s.magazyn +
                            "' /dev/null >" + (s.f / "terminal") + " 2>&1 </dev/null";
    if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "no script command";
    ASSERT_EQ(std::system(polecenie.c_str()), 0) << czytajPlik(s.f / "terminal");
    std::string ekran = czytajPlik(s.f / "terminal");
    EXPECT_NE(ekran.find("\r  files 6/6  24/24 MiB"), std::string::npos) << ekran;
    EXPECT_NE(ekran.find("published release 1"), std::string::npos) << ekran;
}

}  // namespace
}  // namespace zimbrel
