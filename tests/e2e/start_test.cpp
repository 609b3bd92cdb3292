// The start program as shipped, end to end: its bundle runs under a private X server against a
// real update server, presses its own main buttons (ZIMBREL_KLIKAJ), and is watched through its
// pictures, its log, its data folder, the windows on the screen and what the demo game got.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/e2e/stanowisko.h"
#include "tests/e2e/wejscie_x.h"
#include "tests/serwery/serwer_usterek.h"
#include "tests/wspolne/lokalizacja_przecinka.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;
using namespace testy;

// True when every file under `zrodlo` has the same bytes under `kopia`, and nothing more is there
// but the engine's state files.
::testing::AssertionResult teSamePliki(const std::string& zrodlo, const std::string& kopia) {
    const auto zrodla = plikiFolderu(zrodlo);
    auto kopie = plikiFolderu(kopia);
    for (const auto& [sciezka, tresc] : zrodla) {
        auto k = kopie.find(sciezka);
        if (k == kopie.end() || k->second != tresc) {
            return ::testing::AssertionFailure() << sciezka << " differs";
        }
    }
    std::erase_if(kopie, [](const auto& p) {
        std::string nazwa = fs::path(p.first).filename().string();
        return nazwa == ".spis" || nazwa == ".stan";
    });
    if (kopie.size() != zrodla.size()) {
        return ::testing::AssertionFailure()
               << kopie.size() << " files in the copy, " << zrodla.size() << " in the source";
    }
    return ::testing::AssertionSuccess();
}

// Serves every file of the store folder `magazyn` from the fault server below "/aktualizacje/",
// each with the answer `odpowiedz` gives for its path in the store and its bytes.
void podajMagazyn(
    SerwerUsterek& serwer, const std::string& magazyn,
    const std::function<Odpowiedz(const std::string&, const std::string&)>& odpowiedz) {
    for (const auto& [sciezka, tresc] : plikiFolderu(magazyn)) {
        serwer.ustaw("/aktualizacje/" + sciezka, odpowiedz(sciezka, tresc));
    }
}

// Serves the store `magazyn` as podajMagazyn does, with every chunk stalling halfway.
void podajZatrzymane(SerwerUsterek& serwer, const std::string& magazyn) {
    podajMagazyn(serwer, magazyn, [](const std::string& sciezka, const std::string& tresc) {
        return sciezka.starts_with("k/") ? Odpowiedz::zatrzymana(tresc, tresc.size() / 2)
                                         : Odpowiedz::zwykla(200, tresc);
    });
}

// Starts whose update comes from the fault server.
class StartZUsterkami : public StartE2e {
  protected:
    // Publishes release 1 into a store that `usterki` serves with every chunk stalling halfway;
    // the update address, empty (with the failure reported) when publishing failed.
    std::string wydajZatrzymane(SerwerUsterek& usterki) {
        const std::string magazyn = tmp / "magazyn";
        std::string adresUsterek = usterki.adres() + "aktualizacje/";
        const std::string blad = publikuj(1, programZbudowany(), magazyn, {adresUsterek});
        if (!blad.empty()) {
            ADD_FAILURE() << blad;
            return {};
        }
        podajZatrzymane(usterki, magazyn);
        return adresUsterek;
    }
};

class StartProgram : public StartZUsterkami {};

// A first start from outside Applications: the Install screen, the installed copy, the check
// and download, then the game with exactly the arguments and environment of its contract; the
// start program hides once the game's window is up and quits about six seconds later, while
// the game keeps running.
TEST_F(StartProgram, FirstStartOutsideApplicationsInstallsDownloadsAndStartsTheGame) {
    ASSERT_EQ(publikuj(1, programZbudowany()), "");
    const std::string ustawieniaGry = tmp / "ustawienia gry";
    const std::vector<std::string> opcje{
        "--folder",     dane,          "--adres",   adres,
        "--cel",        aplikacje,     "--napraw",  "--po-angielsku",
        "--ustawienia", ustawieniaGry, "--nieznana"};
    Proces& start = uruchom(opcje);

    ASSERT_TRUE(czekajNaRaporty(1, dlugo));
    const Raport r = raporty().front();
    const auto poStarcieGry = std::chrono::steady_clock::now();

    EXPECT_EQ(r.program, dane + "/gra/ZimbrelGra.app/Contents/MacOS/zimbrel-gra");
    EXPECT_EQ(r.argumenty, (std::vector<std::string>{"-ApplePersistenceIgnoreState", "YES",
                                                     "--user-dir=" + ustawieniaGry}));
    Zmienne oczekiwane;
    for (const auto& [n, w] : srodowisko()) {
        if (n.starts_with("ZIMBREL_")) oczekiwane[n] = w;
    }
    oczekiwane["ZIMBREL_PROGRAM"] = aplikacje + "/Zimbrel.app";
    oczekiwane["ZIMBREL_JEZYK_KOMPUTERA"] = "en";
    oczekiwane["ZIMBREL_OPCJE"] = opcjeGry(zPrzodu(programZbudowany(), opcje));
    EXPECT_EQ(r.srodowisko, oczekiwane);
    EXPECT_EQ(r.folder, fs::canonical(dane + "/gra").string());
    EXPECT_EQ(r.wejscie, "/dev/null");
    EXPECT_EQ(r.wyjscie, "/dev/null");
    EXPECT_EQ(r.bledy, "/dev/null");

    // The game's window is seen, the start program's goes away, and the start program ends
    // about six seconds later.
    auto przedOknem = czekajNaOkno(static_cast<pid_t>(r.pid), dlugo);
    ASSERT_TRUE(przedOknem);
    EXPECT_TRUE(czekaj([&] { return !maOkno(start.pid()); }, 20s));
    EXPECT_TRUE(start.dziala()) << "it hid its window by quitting";
    auto kod = start.czekajNaKoniec(dlugo);
    const auto koniec = std::chrono::steady_clock::now();
    ASSERT_TRUE(kod.has_value());
    EXPECT_EQ(*kod, 0);
    EXPECT_GE(koniec - *przedOknem, 5500ms);
    EXPECT_LE(koniec - poStarcieGry, 60s);
    EXPECT_EQ(procesy().count(static_cast<pid_t>(r.pid)), 1u) << "the game ended with it";

    // The installed copy, the game folder, the screens on the way.
    const std::string kopia = aplikacje + "/Zimbrel.app";
    EXPECT_EQ(czytajPlik(kopia + "/Contents/MacOS/Zimbrel"), czytajPlik(programZbudowany()));
    EXPECT_TRUE(fs::exists(kopia + "/Contents/Info.plist"));
    EXPECT_TRUE(fs::exists(kopia + "/Contents/Resources/Zimbrel.icns"));
    EXPECT_FALSE(istnieje(aplikacje + "/.Zimbrel-nowy.app"));
    EXPECT_TRUE(teSamePliki(zrodloGry(), dane + "/gra"));
    for (const char* t : {"Install Zimbrel", "Checking for a new version", "Starting the game"}) {
        EXPECT_TRUE(obrazEkranu(zrzut(t)));
    }
    auto l = log();
    auto gotowa = std::find(l.begin(), l.end(), "gra gotowa, wydanie 1");
    EXPECT_NE(gotowa, l.end());
    EXPECT_NE(std::find(gotowa, l.end(), "okno: Starting the game"), l.end());
    EXPECT_FALSE(istnieje(dane + "/program-start"));
    EXPECT_FALSE(istnieje(dane + "/program"));
    EXPECT_EQ(raporty().size(), 1u);

    // The desktop's menu has it: an entry that validates and starts the installed copy, and the
    // icon in the hicolor theme.
    const std::string wpis = tmp / "xdg/applications/zimbrel.desktop";
    ASSERT_TRUE(istnieje(wpis));
    for (const char* rozmiar : {"32x32", "256x256"}) {
        EXPECT_TRUE(
            istnieje(tmp / ("xdg/icons/hicolor/" + std::string(rozmiar) + "/apps/zimbrel.png")))
            << rozmiar;
    }
    if (std::system("command -v desktop-file-validate >/dev/null") == 0) {
        EXPECT_EQ(
            std::system(
                ("desktop-file-validate '" + wpis + "' >" + (tmp / "walidacja") + " 2>&1").c_str()),
            0)
            << czytajPlik(tmp / "walidacja");
    }
    const std::string tekst = czytajPlik(wpis);
    EXPECT_NE(tekst.find("\nExec=\"" + kopia + "/Contents/MacOS/Zimbrel\"\n"), std::string::npos)
        << tekst;
    EXPECT_NE(tekst.find("\nStartupWMClass=Zimbrel\n"), std::string::npos) << tekst;
    // What Exec names answers as the start program.
    EXPECT_EQ(
        std::system(
            ("'" + kopia + "/Contents/MacOS/Zimbrel' --version >" + (tmp / "wersja")).c_str()),
        0);
    EXPECT_TRUE(czytajPlik(tmp / "wersja").starts_with("Zimbrel ")) << czytajPlik(tmp / "wersja");
}

// The release archive unpacked in a fresh folder, as a player downloads it: started from there
// it installs itself, installs the game and starts it.
TEST_F(StartProgram, TheReleaseArchiveInstallsAndStartsTheGame) {
    ASSERT_EQ(publikuj(1, programZbudowany()), "");
    const std::string pobrane = tmp / "pobrane";
    fs::create_directories(pobrane);
    ASSERT_EQ(
        std::system(
            ("tar -xzf '" + std::string(ZIMBREL_ARCHIWUM) + "' -C '" + pobrane + "'").c_str()),
        0);
    const std::string program = pobrane + "/Zimbrel.app/Contents/MacOS/Zimbrel";
    ASSERT_TRUE(istnieje(program));
    Proces start(
        {program, "--folder", dane, "--adres", adres, "--cel", aplikacje, "--po-angielsku"},
        srodowisko({{"ZIMBREL_GRA_TRYB", "koniec"}}), tmp / "wyjscie-archiwum.txt");
    EXPECT_EQ(start.czekajNaKoniec(dlugo), 0) << czytajPlik(tmp / "wyjscie-archiwum.txt");
    ASSERT_TRUE(czekajNaRaporty(1, 10s));
    EXPECT_EQ(raporty().front().srodowisko.at("ZIMBREL_PROGRAM"), aplikacje + "/Zimbrel.app");
    auto l = log();
    EXPECT_NE(std::find(l.begin(), l.end(), "instalacja"), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "gra gotowa, wydanie 1"), l.end());
}

// A game that ends right after its start: with a failure the start program comes back with the
// Game closed screen, whose main button repairs and starts the game again; with 0 it quits.
struct KoniecGry {
    const char* tryb;
    int kod;
};

void PrintTo(const KoniecGry& k, std::ostream* o) {
    *o << k.tryb << ", " << k.kod;
}

class KonczacaGra : public StartE2e, public ::testing::WithParamInterface<KoniecGry> {};

TEST_P(KonczacaGra, EndsRightAfterStarting) {
    const KoniecGry k = GetParam();
    ASSERT_EQ(publikuj(1, programZbudowany()), "");
    Proces& start = uruchom({"--folder", dane, "--adres", adres, "--cel",
                             fs::path(pakietZbudowany()).parent_path(), "--po-angielsku"},
                            {{"ZIMBREL_GRA_TRYB", k.tryb}});
    const std::string linia = "gra zamknięta po starcie, kod " + std::to_string(k.kod);
    auto gdzie = czekajNaLog(linia, dlugo);
    ASSERT_TRUE(gdzie);
    if (k.kod != 0) {
        auto ekran = czekajNaLog("okno: The game closed right after starting", 20s, *gdzie);
        ASSERT_TRUE(ekran);
        EXPECT_EQ(*ekran, *gdzie + 1);
        EXPECT_TRUE(czekajNaObraz(zrzut("The game closed right after starting")));
        // The scripted click presses Repair: a check run, then the game once more.
        EXPECT_TRUE(czekajNaLog("okno: Checking for a new version", 20s, *ekran));
        EXPECT_TRUE(czekajNaRaporty(2, dlugo));
        EXPECT_TRUE(start.dziala());
    } else {
        auto kod = start.czekajNaKoniec(30s);
        ASSERT_TRUE(kod.has_value()) << "it did not quit";
        EXPECT_EQ(*kod, 0);
        auto l = log();
        EXPECT_EQ(l.back(), linia);
        EXPECT_EQ(raporty().size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Kody, KonczacaGra,
                         ::testing::Values(KoniecGry{"blad", 1}, KoniecGry{"koniec", 0}),
                         [](const auto& i) { return std::string(i.param.tryb); });

// A release without the game: the launch fails, the log says why, and the Game closed screen
// comes up.
TEST_F(StartProgram, GameThatCannotBeLaunchedShowsGameClosed) {
    const std::string bezGry = tmp / "bez-gry";
    fs::create_directories(bezGry + "/dane");
    zapiszPlik(bezGry + "/dane/opis.txt", "tylko dane\n");
    ASSERT_EQ(publikuj(1, programZbudowany(), {}, {}, bezGry), "");
    uruchom({"--folder", dane, "--adres", adres, "--cel", fs::path(pakietZbudowany()).parent_path(),
             "--po-angielsku"});
    auto ekran = czekajNaLog("okno: The game closed right after starting", dlugo);
    ASSERT_TRUE(ekran);
    ASSERT_GE(*ekran, 1u);
    const std::string powod = log()[*ekran - 1];
    EXPECT_TRUE(powod.starts_with("nie można uruchomić gry: ")) << powod;
    EXPECT_GT(powod.size(), std::string("nie można uruchomić gry: ").size());
    EXPECT_TRUE(czekajNaObraz(zrzut("The game closed right after starting")));
    EXPECT_EQ(raporty().size(), 0u);
}

// No server and nothing installed: the screen offers only Try again; once the server answers,
// the scripted click's retry installs the game and starts it.
TEST_F(StartProgram, FirstCheckWithoutServerTriesAgain) {
    SerwerUsterek usterki;
    ASSERT_TRUE(usterki.dziala());
    const std::string magazyn = tmp / "magazyn";
    const std::string adresUsterek = usterki.adres() + "aktualizacje/";
    ASSERT_EQ(publikuj(1, programZbudowany(), magazyn, {adresUsterek}), "");
    podajMagazyn(usterki, magazyn, [](const std::string&, const std::string& t) {
        return Odpowiedz::zwykla(200, t);
    });
    const std::string wydanie = "/aktualizacje/wydanie-mac.txt";
    usterki.ustaw(wydanie, Odpowiedz::zerwana());
    fs::create_directories(dane);
    Proces& start = uruchom({"--folder", dane, "--adres", adresUsterek, "--cel",
                             fs::path(pakietZbudowany()).parent_path(), "--po-angielsku"},
                            {{"ZIMBREL_GRA_TRYB", "koniec"}});
    auto ekran = czekajNaLog("okno: Can't reach the server", dlugo);
    ASSERT_TRUE(ekran);
    EXPECT_TRUE(czekajNaObraz(zrzut("Can't reach the server")));
    usterki.ustaw(wydanie, Odpowiedz::zwykla(200, czytajPlik(magazyn + "/wydanie-mac.txt")));

    EXPECT_TRUE(czekajNaLog("gra gotowa, wydanie 1", dlugo, *ekran));
    EXPECT_EQ(start.czekajNaKoniec(dlugo), 0);
    EXPECT_EQ(raporty().size(), 1u);
    EXPECT_TRUE(teSamePliki(zrodloGry(), dane + "/gra"));
}

// A data folder and target given relative to the working folder: the paths are settled before
// the game's working folder is, so the game starts once, from the data folder, and the start
// program quits with 0 instead of failing to find the game and trying again.
TEST_F(StartProgram, RelativeFoldersStartTheGameOnce) {
    ASSERT_EQ(publikuj(1, programZbudowany()), "");
    const std::string wzgledne = fs::relative(dane).string();
    const std::string cel = fs::relative(fs::path(pakietZbudowany()).parent_path()).string();
    ASSERT_FALSE(fs::path(wzgledne).is_absolute());
    Proces& start =
        uruchom({"--folder", wzgledne, "--adres", adres, "--cel", cel, "--po-angielsku"});
    EXPECT_EQ(start.czekajNaKoniec(dlugo), 0);
    auto r = raporty();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(fs::weakly_canonical(r.front().program),
              fs::weakly_canonical(dane + "/gra/ZimbrelGra.app/Contents/MacOS/zimbrel-gra"));
    EXPECT_EQ(r.front().folder, fs::canonical(dane + "/gra").string());
    for (const auto& linia : log())
        EXPECT_FALSE(linia.starts_with("nie można uruchomić gry")) << linia;
}

// No server but an intact installation: the screen says so and offers Play, which the scripted
// click presses; the game starts from the files it has.
TEST_F(StartProgram, OfflineWithIntactInstallationOffersPlay) {
    ASSERT_EQ(publikuj(1, programZbudowany()), "");
    const std::vector<std::string> opcje{
        "--folder",   dane, "--adres", adres, "--cel", fs::path(pakietZbudowany()).parent_path(),
        "--po-polsku"};
    auto kod = uruchom(opcje, {{"ZIMBREL_GRA_TRYB", "koniec"}}).czekajNaKoniec(dlugo);
    ASSERT_EQ(kod, 0);
    ASSERT_EQ(raporty().size(), 1u);
    const std::size_t poPierwszym = log().size();

    nginx->zatrzymaj();  // its ports stay reserved and refuse connections
    Proces& start = uruchom(opcje, {{"ZIMBREL_GRA_TRYB", "koniec"}});
    const std::string tytul = "Nie mogę połączyć się z serwerem";
    auto ekran = czekajNaLog("okno: " + tytul, dlugo, poPierwszym);
    ASSERT_TRUE(ekran);
    EXPECT_TRUE(czekajNaObraz(zrzut(tytul)));
    EXPECT_TRUE(czekajNaLog("okno: Uruchamiam grę", 20s, *ekran));
    ASSERT_TRUE(czekajNaRaporty(2, 30s));
    const Raport r = raporty().back();
    EXPECT_EQ(r.srodowisko.at("ZIMBREL_JEZYK_KOMPUTERA"), "pl");
    EXPECT_EQ(r.srodowisko.at("ZIMBREL_OPCJE"), opcjeGry(zPrzodu(programZbudowany(), opcje)));
    EXPECT_EQ(start.czekajNaKoniec(30s), 0);
}

// A new release while the game runs: the start program says so and leaves the files alone; its
// Update button (pressed by the scripted click) tries again until the game is closed, and then
// the update goes through and the game starts.
TEST_F(StartProgram, UpdateWaitsUntilTheRunningGameIsClosed) {
    ASSERT_EQ(publikuj(1, programZbudowany()), "");
    const std::vector<std::string> opcje{
        "--folder",      dane, "--adres", adres, "--cel", fs::path(pakietZbudowany()).parent_path(),
        "--po-angielsku"};
    ASSERT_EQ(uruchom(opcje, {{"ZIMBREL_GRA_TRYB", "koniec"}}).czekajNaKoniec(dlugo), 0);
    Proces& gra = uruchomGre();
    ASSERT_TRUE(czekajNaOkno(gra.pid(), dlugo));

    const std::string opis = dane + "/gra/dane/opis.txt";
    const std::string stary = czytajPlik(opis);
    zapiszPlik(zrodloGry() + "/dane/opis.txt", stary + "nowy wiersz\n");
    ASSERT_EQ(publikuj(2, programZbudowany()), "");
    const std::size_t poPierwszym = log().size();
    Proces& start = uruchom(opcje, {{"ZIMBREL_GRA_TRYB", "koniec"}});
    const std::string ekran = "okno: There is a new version of the game";
    auto pierwszy = czekajNaLog(ekran, dlugo, poPierwszym);
    ASSERT_TRUE(pierwszy);
    EXPECT_TRUE(czekajNaObraz(zrzut("There is a new version of the game")));
    ASSERT_TRUE(czekajNaLog(ekran, 30s, *pierwszy + 1)) << "Update was not tried again";
    EXPECT_EQ(czytajPlik(opis), stary);
    EXPECT_EQ(raporty().size(), 2u);

    gra.zabij();
    ASSERT_TRUE(czekajNaLog("gra gotowa, wydanie 2", dlugo, poPierwszym));
    EXPECT_EQ(start.czekajNaKoniec(dlugo), 0);
    EXPECT_EQ(czytajPlik(opis), stary + "nowy wiersz\n");
    EXPECT_EQ(raporty().size(), 3u);
}

// A release with another start program: it is downloaded, the bundle is opened again as a new
// instance, which becomes the downloaded program; that one updates the game and starts it. A
// later start whose marker holds its own id becomes the downloaded program too.
TEST_F(StartProgram, SelfUpdateHandsOverToTheDownloadedProgram) {
    const std::string nowy = tmp / "Zimbrel-nowy";
    zapiszPlik(nowy, czytajPlik(programZbudowany()) + "\nnowa wersja\n");
    fs::permissions(nowy, fs::perms(0755));
    ASSERT_EQ(publikuj(1, nowy), "");
    fs::create_directories(dane);  // so that the log has both instances from their first line
    const std::vector<std::string> opcje{
        "--folder",      dane, "--adres", adres, "--cel", fs::path(pakietZbudowany()).parent_path(),
        "--po-angielsku"};
    Proces& stary = uruchom(opcje, {{"ZIMBREL_GRA_TRYB", "koniec"}});

    EXPECT_EQ(stary.czekajNaKoniec(dlugo), 0);
    ASSERT_TRUE(czekajNaRaporty(1, dlugo));
    const Raport r = raporty().front();
    // The downloaded program ran with [program, the bundle's executable, the old instance's
    // arguments, "--po-wymianie"], and knew its bundle.
    std::vector<std::string> argvNowego{dane + "/program", programZbudowany(), programZbudowany()};
    argvNowego.insert(argvNowego.end(), opcje.begin(), opcje.end());
    EXPECT_EQ(r.srodowisko.at("ZIMBREL_OPCJE"), opcjeGry(argvNowego));
    EXPECT_EQ(r.srodowisko.at("ZIMBREL_PROGRAM"), pakietZbudowany());
    EXPECT_EQ(r.srodowisko.count("ZIMBREL_PAKIET"), 0u);

    // It quits once the game ended with 0, and the marker of its start is gone.
    EXPECT_TRUE(czekaj([&] { return procesy().empty(); }, dlugo));
    EXPECT_FALSE(istnieje(dane + "/program-start"));
    EXPECT_EQ(czytajPlik(dane + "/program"), czytajPlik(nowy));
    auto l = log();
    EXPECT_EQ(std::count(l.begin(), l.end(), "nowy program startowy z wydania 1"), 1);
    // Both instances checked (more often if a game elsewhere on this machine held an update).
    EXPECT_GE(std::count(l.begin(), l.end(), "okno: Checking for a new version"), 2);
    EXPECT_NE(std::find(l.begin(), l.end(), "gra gotowa, wydanie 1"), l.end());
    EXPECT_EQ(raporty().size(), 1u);

    // A start whose marker already holds its own id takes over as well: the downloaded program
    // runs the game and removes the marker.
    Proces& swoj = uruchomPrzez(
        {"/bin/sh", "-c", "printf %s \"$$\" > \"$0\" && exec \"$@\"", dane + "/program-start"},
        opcje, {{"ZIMBREL_GRA_TRYB", "koniec"}});
    EXPECT_EQ(swoj.czekajNaKoniec(dlugo), 0);
    ASSERT_TRUE(czekajNaRaporty(2, 10s));
    EXPECT_EQ(linie(raporty().back().srodowisko.at("ZIMBREL_OPCJE")).front(), dane + "/program");
    EXPECT_TRUE(czekaj([&] { return !istnieje(dane + "/program-start"); }, 10s));
}

// A published start program that dies at its start leaves its marker behind; the next start
// of the bundle deletes it and runs the bundle's own code, which plays a fixed release.
TEST_F(StartProgram, DownloadedProgramThatDiesAtStartIsDeletedAtTheNextStart) {
    const std::string zepsuty = tmp / "zepsuty";
    const std::string wywolanie = tmp / "wywolanie.txt";
    zapiszPlik(zepsuty, "#!/bin/sh\nprintf '%s\\n' \"$ZIMBREL_PAKIET\" \"$0\" \"$@\" > '" +
                            wywolanie + "'\nexit 1\n");
    fs::permissions(zepsuty, fs::perms(0755));
    ASSERT_EQ(publikuj(1, zepsuty), "");
    const std::vector<std::string> opcje{"--folder", dane,
                                         "--adres",  adres,
                                         "--cel",    fs::path(pakietZbudowany()).parent_path(),
                                         "--z-gry",  "--po-angielsku"};
    EXPECT_EQ(uruchom(opcje, {{"ZIMBREL_GRA_TRYB", "koniec"}}).czekajNaKoniec(dlugo), 0);

    // The new instance took over with the downloaded program and died at once.
    ASSERT_TRUE(czekaj([&] { return !czytajPlik(wywolanie).empty() && procesy().empty(); }, dlugo));
    std::vector<std::string> oczekiwane{pakietZbudowany(), dane + "/program", programZbudowany(),
                                        programZbudowany()};
    for (const auto& o : opcje) {
        if (o != "--z-gry") oczekiwane.push_back(o);
    }
    oczekiwane.emplace_back("--po-wymianie");
    EXPECT_EQ(linie(czytajPlik(wywolanie)), oczekiwane);
    ASSERT_TRUE(fs::exists(dane + "/program"));
    ASSERT_TRUE(fs::exists(dane + "/program-start"));
    EXPECT_EQ(raporty().size(), 0u);

    // The fixed release names the bundle's own program again.
    ASSERT_EQ(publikuj(2, programZbudowany()), "");
    fs::remove(wywolanie);
    Proces& drugi = uruchom(opcje, {{"ZIMBREL_GRA_TRYB", "koniec"}});
    EXPECT_EQ(drugi.czekajNaKoniec(dlugo), 0);
    ASSERT_TRUE(czekajNaRaporty(1, 10s));
    EXPECT_EQ(linie(raporty().front().srodowisko.at("ZIMBREL_OPCJE")).front(), programZbudowany());
    EXPECT_FALSE(istnieje(dane + "/program"));
    EXPECT_FALSE(istnieje(dane + "/program-start"));
    EXPECT_FALSE(istnieje(wywolanie));
    auto l = log();
    EXPECT_EQ(std::count(l.begin(), l.end(), "nowy program startowy z wydania 1"), 1);
    EXPECT_NE(std::find(l.begin(), l.end(), "gra gotowa, wydanie 2"), l.end());
}

// Under a decimal-comma locale the English download detail still reads "1.5 of 300.0 MB": the
// settled picture of a download whose chunks all stall halfway is the same as under LANG=C.
TEST_F(StartProgram, DownloadFiguresIgnoreTheLocale) {
    auto lokalizacja = lokalizacjaPrzecinka();
    if (!lokalizacja) GTEST_SKIP() << "no decimal-comma locale installed and localedef failed";
    SerwerUsterek usterki;
    ASSERT_TRUE(usterki.dziala());
    const std::string adresUsterek = wydajZatrzymane(usterki);
    ASSERT_FALSE(adresUsterek.empty());
    // The download picture once it stays the same: the figures frozen, the speed gone.
    auto ustalonyObraz = [&](const Zmienne& jezyk) -> std::string {
        fs::remove_all(dane);
        fs::remove(zrzut("pobieranie"));
        Proces& start = uruchom({"--folder", dane, "--adres", adresUsterek, "--cel",
                                 fs::path(pakietZbudowany()).parent_path(), "--po-angielsku"},
                                jezyk);
        std::string obraz;
        bool ustalony = czekaj(
            [&] {
                std::string teraz =
                    fs::exists(zrzut("pobieranie")) ? czytajPlik(zrzut("pobieranie")) : "";
                std::this_thread::sleep_for(2s);
                bool taki = !teraz.empty() && teraz == czytajPlik(zrzut("pobieranie"));
                obraz = teraz;
                return taki;
            },
            dlugo);
        start.zabij();
        start.czekajNaKoniec(10s);
        return ustalony ? obraz : "";
    };
    const std::string zwykly = ustalonyObraz({{"LANG", "C"}, {"LC_ALL", ""}, {"LC_NUMERIC", ""}});
    ASSERT_FALSE(zwykly.empty()) << "the download picture did not settle";
    Zmienne niemiecki{{"LANG", lokalizacja->nazwa}, {"LC_ALL", ""}, {"LC_NUMERIC", ""}};
    if (!lokalizacja->locpath.empty()) niemiecki["LOCPATH"] = lokalizacja->locpath;
    const std::string przecinkowy = ustalonyObraz(niemiecki);
    ASSERT_FALSE(przecinkowy.empty()) << "the download picture did not settle";
    EXPECT_TRUE(zwykly == przecinkowy) << "the figures differ under " << lokalizacja->nazwa;
}

// Quitting while chunks are downloading, by the window's close button, by Ctrl+Q or by the
// window manager's close request: the process ends at once without waiting for the stalled
// downloads, and takes the start marker with it.
enum class Zamkniecie { guzik, skrot, prosba };

void PrintTo(Zamkniecie z, std::ostream* o) {
    *o << (z == Zamkniecie::guzik   ? "close button"
           : z == Zamkniecie::skrot ? "Ctrl+Q"
                                    : "WM_DELETE_WINDOW");
}

class ZamkniecieWTrakcie : public StartZUsterkami,
                           public ::testing::WithParamInterface<Zamkniecie> {};

TEST_P(ZamkniecieWTrakcie, EndsPromptlyAndRemovesTheMarker) {
    // The store served by the fault server, where every chunk stalls halfway.
    SerwerUsterek usterki;
    ASSERT_TRUE(usterki.dziala());
    const std::string adresUsterek = wydajZatrzymane(usterki);
    ASSERT_FALSE(adresUsterek.empty());
    Proces& start = uruchom({"--folder", dane, "--adres", adresUsterek, "--cel",
                             fs::path(pakietZbudowany()).parent_path(), "--po-angielsku"});
    ASSERT_TRUE(czekaj([&] { return fs::exists(zrzut("pobieranie")); }, dlugo)) << "no download";
    // A marker as a taken-over start leaves it, put back until the removal that follows the
    // launch is surely past.
    ASSERT_TRUE(czekaj(
        [&] {
            if (fs::exists(dane + "/program-start")) return true;
            zapiszPlik(dane + "/program-start", std::to_string(start.pid()));
            std::this_thread::sleep_for(1s);
            return false;
        },
        30s));
    ASSERT_TRUE(start.dziala());

    std::optional<std::uint32_t> okno;
    for (const auto& o : platforma::oknaNaEkranie(x.ekran())) {
        if (o.wlasciciel == start.pid()) okno = o.id;
    }
    ASSERT_TRUE(okno);
    WejscieX wejscie(x.ekran());
    ASSERT_TRUE(wejscie.dziala());
    auto rog = wejscie.polozenie(*okno);
    ASSERT_TRUE(rog);
    if (GetParam() == Zamkniecie::guzik) {
        // The cross: 34 points square, 10 points from the top and right edges.
        ASSERT_TRUE(wejscie.kliknij(rog->first + 800 - 27, rog->second + 27));
    } else if (GetParam() == Zamkniecie::skrot) {
        constexpr std::uint32_t control = 0xffe3, q = 0x71;
        ASSERT_TRUE(wejscie.akord(rog->first + 400, rog->second + 250, {control, q}));
    } else {
        ASSERT_TRUE(wejscie.zamknijOkno(*okno));
    }
    auto kod = start.czekajNaKoniec(10s);
    ASSERT_TRUE(kod.has_value()) << "still running";
    EXPECT_EQ(*kod, 0);
    EXPECT_FALSE(istnieje(dane + "/program-start"));
    auto l = log();
    EXPECT_EQ(std::find(l.begin(), l.end(), "gra gotowa, wydanie 1"), l.end());
    EXPECT_EQ(raporty().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sposoby, ZamkniecieWTrakcie,
                         ::testing::Values(Zamkniecie::guzik, Zamkniecie::skrot,
                                           Zamkniecie::prosba),
                         [](const auto& i) {
                             return std::string(i.param == Zamkniecie::guzik   ? "CloseButton"
                                                : i.param == Zamkniecie::skrot ? "CtrlQ"
                                                                               : "CloseRequest");
                         });

// The window manager's close (Alt+F4) on the "Can't reach the server" screen ends the program
// at once, the marker removed; the window is not merely hidden with the process left running.
TEST_F(StartProgram, CloseRequestOnTheNoServerScreenEndsTheProgram) {
    SerwerUsterek usterki;
    ASSERT_TRUE(usterki.dziala());
    const std::string adresUsterek = usterki.adres() + "aktualizacje/";
    usterki.ustaw("/aktualizacje/wydanie-mac.txt", Odpowiedz::zerwana());
    fs::create_directories(dane);
    Proces& start = uruchom({"--folder", dane, "--adres", adresUsterek, "--cel",
                             fs::path(pakietZbudowany()).parent_path(), "--po-angielsku"});
    ASSERT_TRUE(czekajNaLog("okno: Can't reach the server", dlugo));
    std::optional<std::uint32_t> okno;
    for (const auto& o : platforma::oknaNaEkranie(x.ekran())) {
        if (o.wlasciciel == start.pid()) okno = o.id;
    }
    ASSERT_TRUE(okno);
    WejscieX wejscie(x.ekran());
    ASSERT_TRUE(wejscie.zamknijOkno(*okno));
    // Before, the window only hid and the process stayed for good: a bound well past a prompt
    // quit, also under the sanitizers on two loaded cores, shows the difference.
    auto kod = start.czekajNaKoniec(10s);
    ASSERT_TRUE(kod.has_value()) << "still running after the close request";
    EXPECT_EQ(*kod, 0);
    EXPECT_FALSE(istnieje(dane + "/program-start"));
    EXPECT_EQ(raporty().size(), 0u);
}

}  // namespace
}  // namespace zimbrel
