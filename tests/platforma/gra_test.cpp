// The demo game run for real under a private X server: its window, its report, its modes.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/okna.h"
#include "platform/proces.h"
#include "start/gra_start.h"
#include "tests/platforma/serwer_x.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"
#include "tests/wspolne/proces_potomny.h"

namespace zimbrel::platforma {
namespace {

using namespace std::chrono_literals;
using Zmienne = std::map<std::string, std::string>;

// The game is run from the build tree, whose folder the build passes in as the macro
// ZIMBREL_BUDOWA, so no installed copy is ever tested. SetUp checks that the file exists before a
// test tries to start it.
const std::string programGryZbudowany =
    std::string(ZIMBREL_BUDOWA) + "/gra/" + std::string(programGry);

// One run of the game as a child of the test, its standard streams on /dev/null, killed and
// reaped at the end if still there.
class Gra {
  public:
    // The child starts in the initializer of `proces_`, so `zmienne` has to be complete by now: a
    // test that changes the map afterwards affects only the next Gra it makes. `uruchomienie` is
    // static because it runs before any member exists.
    Gra(const std::vector<std::string>& argumenty, const Zmienne& zmienne,
        const std::string& folder)
        : proces_(uruchomienie(argumenty, zmienne, folder)) {}

    pid_t pid() const { return proces_.pid(); }

    // The exit status once the game ended within `limit`; nothing if it did not, or died of a
    // signal.
    std::optional<int> koniec(std::chrono::seconds limit) {
        // `kod()` has an answer only once the child has been waited for, so the wait comes first.
        // The result is an optional, and comparing it with 0 in a test fails for an empty one as
        // well as for a wrong status.
        proces_.czekaj(limit);
        return proces_.kod();
    }

  private:
    static testy::Uruchomienie uruchomienie(const std::vector<std::string>& argumenty,
                                            const Zmienne& zmienne, const std::string& folder) {
        testy::Uruchomienie u;
        // The program comes first, as argv[0], and the caller's arguments follow it. The game's
        // report leaves argv[0] out, which is why the tests can compare it with their own list
        // directly.
        u.argumenty = {programGryZbudowany};
        u.argumenty.insert(u.argumenty.end(), argumenty.begin(), argumenty.end());
        u.srodowisko = testy::wpisySrodowiska(zmienne);
        u.folder = folder;
        // Zero names no signal, so none is requested for the death of the parent, unlike SerwerX,
        // which asks for SIGTERM.
        u.sygnalOsierocenia = 0;
        return u;
    }
    testy::ProcesPotomny proces_;
};

// The report lines the game appended to `plik`.
std::vector<QJsonObject> raporty(const std::string& plik) {
    // Each line is one JSON object, and a line that does not parse still adds an empty object. The
    // size of the result is therefore the number of lines written, which the tests use as the
    // number of runs that reported.
    std::vector<QJsonObject> wynik;
    std::istringstream we(testy::czytajPlik(plik));
    for (std::string l; std::getline(we, l);) {
        wynik.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(l)).object());
    }
    return wynik;
}

// Qt's conversions do not fail: a value that is no array gives an empty vector, and an element
// that is no string gives an empty string. A missing key therefore shows up as a failed comparison
// in the test.
std::vector<std::string> tablica(const QJsonValue& v) {
    std::vector<std::string> wynik;
    for (const auto& e : v.toArray()) wynik.push_back(e.toString().toStdString());
    return wynik;
}

// Gives each test its own X server, folder and environment. A Gra is a local of the test body, so
// it is gone before these members are destroyed, and the game never outlives its display or its
// folder.
class GraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(programGryZbudowany));
        ASSERT_FALSE(serwer.ekran().empty()) << "Xvfb did not start";
        raport = folder / "raport.jsonl";
        zmienne = srodowiskoProcesu();
        // Settings of the program in the caller's own environment would change the mode or the
        // report under test, so every ZIMBREL_ variable goes before the test adds its own.
        std::erase_if(zmienne, [](const auto& w) { return w.first.starts_with("ZIMBREL_"); });
        zmienne["DISPLAY"] = serwer.ekran();
        zmienne["QT_QPA_PLATFORM"] = "xcb";
        // With this variable gone, and DISPLAY and the Qt platform set above, the game's window
        // opens on the private server and not on the desktop of whoever runs the tests.
        zmienne.erase("WAYLAND_DISPLAY");
        zmienne["ZIMBREL_GRA_RAPORT"] = raport;
        // libxkbcommon-x11, under Qt's X11 platform, copies atom names that carry no NUL with
        // strndup, which the strict string checks of AddressSanitizer take for an overflow.
        if (auto asan = zmienne.find("ASAN_OPTIONS"); asan != zmienne.end()) {
            // The option is appended because the sanitizer lets a later setting override an
            // earlier one, and the caller's other options must stay.
            asan->second += ":strict_string_checks=0";
        }
    }
    // The first window of process `pid` seen within 60 s.
    std::optional<OknoNaEkranie> oknoProcesu(pid_t pid) {
        // Polls, since the window appears some time after the process starts. Windows of other
        // processes are passed over. A game that ends without a window costs the full 60 s,
        // because only the windows are watched and not the process.
        auto do_ = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < do_) {
            for (const auto& o : oknaNaEkranie(serwer.ekran())) {
                if (o.wlasciciel == pid) return o;
            }
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

    testy::SerwerX serwer;
    testy::FolderTymczasowy folder;
    std::string raport;
    Zmienne zmienne;
};

TEST_F(GraTest, ShowsWideWindowReportsWhatItGotAndEndsInTime) {
    zmienne["ZIMBREL_GRA_CZAS"] = "3";
    // The first line is the path of the start program and each further line is one option. Here
    // the value only has to reach the report unchanged, line breaks included.
    zmienne["ZIMBREL_OPCJE"] = "/A/Zimbrel.app/Contents/MacOS/Zimbrel\n--folder\n/dane";
    zmienne["ZIMBREL_JEZYK_KOMPUTERA"] = "pl";
    // Has no ZIMBREL_ prefix, so it must be absent from the environment in the report, which is
    // checked below.
    zmienne["NIE_ZIMBREL"] = "x";
    std::vector<std::string> argumenty{"-ApplePersistenceIgnoreState", "YES", "--user-dir=/u"};
    Gra gra(argumenty, zmienne, folder.sciezka());
    ASSERT_GT(gra.pid(), 0);

    auto okno = oknoProcesu(gra.pid());
    ASSERT_TRUE(okno.has_value());
    EXPECT_GT(okno->szerokosc, 300);
    // Asked while the window is known to be up, so it has to stay ahead of `koniec`, which waits
    // for the game to end.
    EXPECT_TRUE(dzialaGra());
    EXPECT_EQ(gra.koniec(60s), 0);

    auto r = raporty(raport);
    // An ASSERT, because everything after it indexes r[0]. The report is read only after the game
    // has ended, when its line is complete.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["pid"].toInteger(), gra.pid());
    EXPECT_EQ(tablica(r[0]["argumenty"]), argumenty);
    QJsonObject s = r[0]["srodowisko"].toObject();
    EXPECT_EQ(s["ZIMBREL_OPCJE"].toString().toStdString(), zmienne["ZIMBREL_OPCJE"]);
    EXPECT_EQ(s["ZIMBREL_JEZYK_KOMPUTERA"].toString(), "pl");
    EXPECT_FALSE(s.contains("NIE_ZIMBREL"));
    EXPECT_EQ(r[0]["folder"].toString().toStdString(), folder.sciezka());
    for (const char* strumien : {"wejscie", "wyjscie", "bledy"}) {
        EXPECT_EQ(r[0][strumien].toString(), "/dev/null") << strumien;
    }
}

TEST_F(GraTest, NarrowModeShowsWindowNoWiderThan300) {
    zmienne["ZIMBREL_GRA_TRYB"] = "waski";
    zmienne["ZIMBREL_GRA_CZAS"] = "2";
    Gra gra({}, zmienne, folder.sciezka());
    auto okno = oknoProcesu(gra.pid());
    ASSERT_TRUE(okno.has_value());
    // The limit belongs to the narrow side: 300 passes here, while the wide window of the test
    // above needs at least 301.
    EXPECT_LE(okno->szerokosc, 300);
    EXPECT_EQ(gra.koniec(60s), 0);
}

TEST_F(GraTest, ModesThatEndAtOnce) {
    struct Przypadek {
        const char* tryb;
        int status;
    } przypadki[] = {{"blad", 1}, {"koniec", 0}};
    // Both runs append to the same report. Each one is waited for before the next starts, which
    // fixes the order of the two lines checked below.
    for (const auto& p : przypadki) {
        zmienne["ZIMBREL_GRA_TRYB"] = p.tryb;
        Gra gra({"-ApplePersistenceIgnoreState", "YES"}, zmienne, folder.sciezka());
        EXPECT_EQ(gra.koniec(60s), p.status) << p.tryb;
    }
    auto r = raporty(raport);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["tryb"].toString(), "blad");
    EXPECT_EQ(r[1]["tryb"].toString(), "koniec");
}

TEST_F(GraTest, ReturnModeOpensStartProgramWithItsOptions) {
    std::string pakiet = folder / "Zimbrel.app";
    std::string wyjscie = folder / "start.txt";
    std::filesystem::create_directories(pakiet + "/Contents/MacOS");
    std::string start = pakiet + "/Contents/MacOS/Zimbrel";
    // Stands in for the start program: it records its arguments and its ZIMBREL_ variables, sorted
    // so that their order is fixed. It writes to a ".tmp" file and renames it, so the loop below,
    // which waits for the final name, never reads half a file.
    testy::zapiszPlik(start,
                      "#!/bin/sh\n{ for a in \"$@\"; do echo \"arg $a\"; done; "
                      "env | grep '^ZIMBREL_' | sort; } > \"" +
                          wyjscie +
                          ".tmp\"\n"
                          "mv \"" +
                          wyjscie + ".tmp\" \"" + wyjscie + "\"\n");
    std::filesystem::permissions(start, std::filesystem::perms::owner_all);
    zmienne["ZIMBREL_GRA_TRYB"] = "wroc";
    // The expected text below has this value under ZIMBREL_GRA_TRYB and no ZIMBREL_GRA_TRYB_PO:
    // the mode for afterwards has taken the place of "wroc" in what the start program receives.
    zmienne["ZIMBREL_GRA_TRYB_PO"] = "koniec";
    zmienne["ZIMBREL_PROGRAM"] = pakiet;
    // Options are split at line breaks only, so "/dane z spacja" must arrive as one argument. The
    // first line, the program's own path, must not arrive as an argument at all.
    zmienne["ZIMBREL_OPCJE"] = start + "\n--folder\n/dane z spacja\n--po-polsku";
    zmienne["ZIMBREL_JEZYK_KOMPUTERA"] = "pl";
    zmienne["ZIMBREL_ZRZUTY"] = "/zrzuty";
    Gra gra({"-ApplePersistenceIgnoreState", "YES"}, zmienne, folder.sciezka());
    EXPECT_EQ(gra.koniec(60s), 0);

    // The game may end before the program it opened has finished, so its exit says nothing about
    // the file, and the test waits for that separately.
    auto do_ = std::chrono::steady_clock::now() + 20s;
    while (!std::filesystem::exists(wyjscie) && std::chrono::steady_clock::now() < do_) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(testy::czytajPlik(wyjscie),
              "arg --folder\narg /dane z spacja\narg --po-polsku\narg --z-gry\n"
              "ZIMBREL_GRA_RAPORT=" +
                  raport +
                  "\nZIMBREL_GRA_TRYB=koniec\n"
                  "ZIMBREL_ZRZUTY=/zrzuty\n");

    // With no program to return to, the same mode must end with status 2.
    zmienne.erase("ZIMBREL_PROGRAM");
    Gra bezProgramu({}, zmienne, folder.sciezka());
    EXPECT_EQ(bezProgramu.koniec(60s), 2);
}

}  // namespace
}  // namespace zimbrel::platforma
