// The start program on a real desktop, end to end: one instance per data folder, starts by the
// game, the installation into a folder it cannot write, and how it watches the game it started.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "platform/instancja.h"
#include "shared/blad.h"
#include "tests/e2e/stanowisko.h"
#include "tests/platforma/klient_x.h"
#include "tests/serwery/serwer_usterek.h"
#include "tests/wspolne/montowanie.h"
#include "tests/wspolne/montowanie_fuse.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;
using namespace testy;

class Pulpit : public StartE2e {
  protected:
    // Options of a start from an installed bundle against nginx's store.
    std::vector<std::string> opcje(const std::string& adresSerwera = {}) const {
        return {"--folder",      dane,
                "--adres",       adresSerwera.empty() ? adres : adresSerwera,
                "--cel",         fs::path(pakietZbudowany()).parent_path().string(),
                "--po-angielsku"};
    }
    // How often the log holds the message `tekst`.
    long ile(const std::string& tekst) const {
        auto l = log();
        return std::count(l.begin(), l.end(), tekst);
    }
    // The front-most window on the screen: its owner.
    std::optional<std::int32_t> przedniWlasciciel() const {
        auto okna = platforma::oknaNaEkranie(x.ekran());
        return okna.empty() ? std::nullopt : okna.front().wlasciciel;
    }
    // No line of the log tells of a failure screen or a game that could not be started.
    ::testing::AssertionResult bezBledow() const {
        for (const auto& linia : log()) {
            for (const char* zly : {"okno: The game closed right after starting",
                                    "okno: Game files could not be saved",
                                    "okno: Can't reach the server", "nie można uruchomić gry"}) {
                if (linia.starts_with(zly)) return ::testing::AssertionFailure() << linia;
            }
        }
        return ::testing::AssertionSuccess();
    }
};

// A double click: two starts 0.3 s apart, with an update to make and with nothing to update.
// The second finds the first on the data folder and ends with 0; one check, one game.
TEST_F(Pulpit, TwoStartsAtOnceMakeOneCheckAndOneGame) {
    ASSERT_EQ(publikuj(1, programZbudowany()), "");
    // The game shows its window a while after its start, so the first start is still at work
    // when the second comes, however slow the machine.
    const Zmienne gra{{"ZIMBREL_GRA_OKNO_PO", "4"}, {"ZIMBREL_GRA_CZAS", "6"}};
    for (const char* runda : {"with an update", "with nothing to update"}) {
        SCOPED_TRACE(runda);
        const std::size_t gier = raporty().size();
        const long sprawdzen = ile("okno: Checking for a new version");
        Proces& pierwszy = uruchom(opcje(), gra);
        std::this_thread::sleep_for(300ms);
        Proces& drugi = uruchom(opcje(), gra);
        EXPECT_EQ(drugi.czekajNaKoniec(dlugo), 0);
        EXPECT_EQ(pierwszy.czekajNaKoniec(dlugo), 0);
        EXPECT_TRUE(czekaj([&] { return procesy().empty(); }, dlugo));
        EXPECT_EQ(ile("okno: Checking for a new version") - sprawdzen, 1);
        EXPECT_EQ(raporty().size(), gier + 1);
        EXPECT_TRUE(bezBledow());
    }
}

// A second start while the first waits on a failure screen behind another window: the first
// one's window comes to the front (with its icon), the second ends with 0, the first goes on.
TEST_F(Pulpit, SecondStartBringsTheRunningWindowToTheFront) {
    SerwerUsterek usterki;
    ASSERT_TRUE(usterki.dziala());
    usterki.ustaw("/aktualizacje/wydanie-mac.txt", Odpowiedz::zerwana());
    const auto o = opcje(usterki.adres() + "aktualizacje/");
    Proces& pierwszy = uruchom(o);
    ASSERT_TRUE(czekajNaLog("okno: Can't reach the server", dlugo));
    // A window of another program, now in front.
    KlientX inny(x.ekran());
    ASSERT_TRUE(inny.dziala());
    inny.okno(1000, std::nullopt, true);
    inny.czekaj();
    ASSERT_NE(przedniWlasciciel(), pierwszy.pid());

    Proces& drugi = uruchom(o);
    EXPECT_EQ(drugi.czekajNaKoniec(dlugo), 0);
    EXPECT_EQ(przedniWlasciciel(), pierwszy.pid());
    EXPECT_TRUE(pierwszy.dziala());
    EXPECT_EQ(ile("okno: Checking for a new version"), 1);
    const std::string kto = "proces " + std::to_string(pierwszy.pid());
    EXPECT_EQ(ile("program startowy już działa (" + kto + "), pokazuję jego okno"), 1);
    EXPECT_EQ(ile(kto + " nie odpowiada: jego okna nie da się pokazać"), 0);
    // The icon comes after the window's first appearance, but it comes.
    const auto okna = platforma::oknaNaEkranie(x.ekran());
    ASSERT_FALSE(okna.empty());
    EXPECT_TRUE(
        czekaj([&] { return inny.dlugoscWlasnosci(okna.front().id, "_NET_WM_ICON") > 0; }, 20s));
}

// A pipe, a folder, a dangling link or a socket at the start program's own files: each start
// ends in time with the game started, says at most once what gave way, and the next start is
// as usual.
TEST_F(Pulpit, WhateverStandsAtTheStartProgramsFilesTheStartGoesOn) {
    ASSERT_EQ(publikuj(1, programZbudowany()), "");
    const Zmienne gra{{"ZIMBREL_GRA_TRYB", "koniec"}};
    ASSERT_EQ(uruchom(opcje(), gra).czekajNaKoniec(dlugo), 0);
    std::size_t gier = 1;
    ASSERT_TRUE(czekajNaRaporty(gier, 10s));
    for (const std::string nazwa : {".instancja", "program-start", "program"}) {
        for (const std::string rodzaj : {"pipe", "folder", "link", "socket"}) {
            SCOPED_TRACE(rodzaj + " at " + nazwa);
            const std::string sciezka = dane + "/" + nazwa;
            ASSERT_TRUE(postawNieZwykly(rodzaj, sciezka));
            const long bylo = ile(tekstUsunietego(nazwa));
            EXPECT_EQ(uruchom(opcje(), gra).czekajNaKoniec(20s), 0);
            ASSERT_TRUE(czekajNaRaporty(++gier, 10s));
            EXPECT_LE(ile(tekstUsunietego(nazwa)) - bylo, 1);
            EXPECT_EQ(uruchom(opcje(), gra).czekajNaKoniec(20s), 0);
            ASSERT_TRUE(czekajNaRaporty(++gier, 10s));
            struct stat st {};
            if (::lstat(sciezka.c_str(), &st) == 0) {
                EXPECT_TRUE(S_ISREG(st.st_mode)) << "still no regular file";
            }
            EXPECT_TRUE(bezBledow());
        }
    }
}

// A holder of the data folder with no window to raise (here the test itself): the second start
// says in the log why it ends and that the holder does not answer, and ends with 0.
TEST_F(Pulpit, SecondStartWhoseHolderDoesNotAnswerSaysSo) {
    fs::create_directories(dane);
    platforma::Instancja wlasciciel;
    ASSERT_EQ(wlasciciel.zajmij(dane + "/.instancja", 0ms), platforma::Instancja::Wynik::nasza);
    Proces& drugi = uruchom(opcje());
    EXPECT_EQ(drugi.czekajNaKoniec(dlugo), 0);
    const std::string kto = "proces " + std::to_string(::getpid());
    EXPECT_EQ(ile("program startowy już działa (" + kto + "), pokazuję jego okno"), 1);
    EXPECT_EQ(ile(kto + " nie odpowiada: jego okna nie da się pokazać"), 1);
    EXPECT_EQ(ile("okno: Checking for a new version"), 0);
}

// The game opens the start program again with "--z-gry" and ends: the new instance waits for
// the old one to let the data folder go, checks at once (the game is gone) and starts the game.
TEST_F(Pulpit, StartByTheGameAfterItEnded) {
    ASSERT_EQ(publikuj(1, programZbudowany()), "");
    Proces& start =
        uruchom(opcje(), {{"ZIMBREL_GRA_TRYB", "wroc"}, {"ZIMBREL_GRA_TRYB_PO", "koniec"}});
    EXPECT_EQ(start.czekajNaKoniec(dlugo), 0);
    ASSERT_TRUE(czekajNaRaporty(2, dlugo));
    EXPECT_TRUE(czekaj([&] { return procesy().empty(); }, dlugo));
    auto r = raporty();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].srodowisko.at("ZIMBREL_OPCJE"), r[0].srodowisko.at("ZIMBREL_OPCJE"));
    EXPECT_EQ(ile("okno: Checking for a new version"), 2);
    EXPECT_EQ(ile("okno: Starting the game"), 2);
    EXPECT_TRUE(bezBledow());
}

// A start by the game while the game keeps running: the check waits about ten seconds for it,
// then finds files to replace and says the game is running; once the game is closed, the retry
// updates and starts the game.
TEST_F(Pulpit, StartByTheGameWhileItRuns) {
    ASSERT_EQ(publikuj(1, programZbudowany()), "");
    ASSERT_EQ(uruchom(opcje(), {{"ZIMBREL_GRA_TRYB", "koniec"}}).czekajNaKoniec(dlugo), 0);
    Proces& gra = uruchomGre();
    ASSERT_TRUE(czekajNaOkno(gra.pid(), dlugo));
    zapiszPlik(zrodloGry() + "/dane/opis.txt", "nowy opis\n");
    ASSERT_EQ(publikuj(2, programZbudowany()), "");

    std::vector<std::string> zGry = opcje();
    zGry.emplace_back("--z-gry");
    const std::size_t poPierwszym = log().size();
    const auto poczatek = std::chrono::steady_clock::now();
    Proces& start = uruchom(zGry, {{"ZIMBREL_GRA_TRYB", "koniec"}});
    ASSERT_TRUE(czekajNaLog("okno: There is a new version of the game", dlugo, poPierwszym));
    EXPECT_GE(std::chrono::steady_clock::now() - poczatek, 9s) << "it did not wait for the game";
    gra.zabij();
    EXPECT_TRUE(czekajNaLog("gra gotowa, wydanie 2", dlugo, poPierwszym));
    EXPECT_EQ(start.czekajNaKoniec(dlugo), 0);
    EXPECT_EQ(czytajPlik(dane + "/gra/dane/opis.txt"), "nowy opis\n");
}

// The installation into a folder on a read-only file system: with no earlier copy there the
// alert comes up over the Install screen, which stays; with an earlier copy, that copy is used
// unchanged and the check goes on, with no alert.
TEST_F(Pulpit, InstallationIntoReadOnlyFolder) {
    ASSERT_EQ(publikuj(1, programZbudowany()), "");
    for (bool wczesniejsza : {false, true}) {
        SCOPED_TRACE(wczesniejsza ? "an earlier copy there" : "no copy there");
        const std::string cel = tmp / (wczesniejsza ? "Aplikacje-z-kopia" : "Aplikacje");
        fs::create_directories(cel);
        Montowanie tmpfs(cel, std::int64_t{64} << 20);
        if (!tmpfs.dziala()) GTEST_SKIP() << tmpfs.blad;
        if (wczesniejsza) {
            fs::copy(pakietZbudowany(), cel + "/Zimbrel.app", fs::copy_options::recursive);
        }
        ASSERT_TRUE(tmpfs.zmien(std::int64_t{64} << 20, true));
        fs::remove_all(dane);
        fs::remove(zrzut("Install Zimbrel"));

        Proces& start =
            uruchom({"--folder", dane, "--adres", adres, "--cel", cel, "--po-angielsku"},
                    {{"ZIMBREL_GRA_TRYB", "koniec"}});
        if (wczesniejsza) {
            EXPECT_EQ(start.czekajNaKoniec(dlugo), 0);
            ASSERT_TRUE(czekajNaRaporty(1, 10s));
            EXPECT_EQ(raporty().back().srodowisko.at("ZIMBREL_PROGRAM"), cel + "/Zimbrel.app");
            EXPECT_EQ(ile("instalacja"), 0);
            EXPECT_EQ(ile("gra gotowa, wydanie 1"), 1);
        } else {
            // The alert is a second window of the process, over the Install screen.
            EXPECT_TRUE(czekaj(
                [&] {
                    auto okna = platforma::oknaNaEkranie(x.ekran());
                    return std::count_if(okna.begin(), okna.end(), [&](const auto& o) {
                               return o.wlasciciel == start.pid();
                           }) >= 2;
                },
                dlugo));
            EXPECT_TRUE(czekajNaObraz(zrzut("Install Zimbrel")));
            EXPECT_EQ(ile("okno: Checking for a new version"), 0);
            EXPECT_TRUE(start.dziala());
            start.zabij();
            start.czekajNaKoniec(10s);
            EXPECT_EQ(raporty().size(), 0u);
        }
        EXPECT_FALSE(istnieje(cel + "/.Zimbrel-nowy.app"));
    }
}

// The installation over an earlier copy in a folder on a FUSE mount, which cannot exchange two
// entries: the earlier copy is replaced all the same, and the installed copy is the one used.
TEST_F(Pulpit, InstallationOverAnEarlierCopyOnAFileSystemThatCannotExchange) {
    ASSERT_EQ(publikuj(1, programZbudowany()), "");
    fs::create_directories(tmp / "pod");
    const std::string cel = tmp / "Aplikacje";
    fs::create_directories(cel);
    MontowanieBindfs fuse(tmp / "pod", cel);
    if (!fuse.dziala()) GTEST_SKIP() << "no FUSE mount to try: " << fuse.blad;
    fs::copy(pakietZbudowany(), cel + "/Zimbrel.app", fs::copy_options::recursive);
    ASSERT_TRUE(polozPlik(cel + "/Zimbrel.app/Contents/wczesniejsza", "x"));

    Proces& start = uruchom({"--folder", dane, "--adres", adres, "--cel", cel, "--po-angielsku"},
                            {{"ZIMBREL_GRA_TRYB", "koniec"}});
    EXPECT_EQ(start.czekajNaKoniec(dlugo), 0);
    ASSERT_TRUE(czekajNaRaporty(1, 10s));
    EXPECT_EQ(raporty().back().srodowisko.at("ZIMBREL_PROGRAM"), cel + "/Zimbrel.app");
    EXPECT_EQ(ile("instalacja"), 1);
    EXPECT_EQ(ile("gra gotowa, wydanie 1"), 1);
    EXPECT_FALSE(istnieje(cel + "/Zimbrel.app/Contents/wczesniejsza"));
    EXPECT_TRUE(istnieje(cel + "/Zimbrel.app/Contents/MacOS/Zimbrel"));
    EXPECT_FALSE(istnieje(cel + "/.Zimbrel-nowy.app"));
    EXPECT_FALSE(istnieje(cel + "/.Zimbrel-stary.app"));
}

// A game that ends with 0 after its window appeared: the start program, hidden by then, ends
// too, without the Game closed screen and before its six seconds are up.
TEST_F(Pulpit, GameEndingWithZeroAfterItsWindowEndsTheStart) {
    ASSERT_EQ(publikuj(1, programZbudowany()), "");
    Proces& start = uruchom(opcje(), {{"ZIMBREL_GRA_CZAS", "2"}});
    ASSERT_TRUE(czekajNaRaporty(1, dlugo));
    ASSERT_TRUE(czekajNaOkno(static_cast<pid_t>(raporty().front().pid), dlugo));
    EXPECT_EQ(start.czekajNaKoniec(dlugo), 0);
    auto l = log();
    auto okno = std::find(l.begin(), l.end(), "okno: Starting the game");
    ASSERT_NE(okno, l.end());
    EXPECT_EQ(std::find(okno, l.end(), "gra zamknięta po starcie, kod 0") + 1, l.end());
    EXPECT_TRUE(bezBledow());
}

// A game whose only window is too narrow to count: the start program keeps its window for 90
// seconds after the game's start, then hides, ends with 0 and leaves the game running.
// The controller's waits run 30 times faster (ZIMBREL_TEMPO), so the 90 seconds take three.
TEST_F(Pulpit, NarrowGameWindowIsGivenNinetySeconds) {
    ASSERT_EQ(publikuj(1, programZbudowany()), "");
    Proces& start = uruchom(
        opcje(),
        {{"ZIMBREL_GRA_TRYB", "waski"}, {"ZIMBREL_GRA_CZAS", "300"}, {"ZIMBREL_TEMPO", "30"}});
    ASSERT_TRUE(czekajNaRaporty(1, dlugo));
    const auto poStarcieGry = std::chrono::steady_clock::now();
    const auto gra = static_cast<pid_t>(raporty().front().pid);
    ASSERT_TRUE(czekaj([&] { return maOkno(gra); }, dlugo));
    EXPECT_TRUE(maOkno(start.pid(), 300));
    ASSERT_TRUE(czekaj([&] { return !maOkno(start.pid()); }, 150s));
    EXPECT_GE(std::chrono::steady_clock::now() - poStarcieGry, 85s / 30);
    EXPECT_EQ(start.czekajNaKoniec(dlugo), 0);
    EXPECT_EQ(procesy().count(gra), 1u) << "the game ended with it";
}

// A hand-over whose new instance cannot be opened (the bundle has no executable): one log line,
// then a run in the same process without the start program check, which starts the game.
TEST_F(Pulpit, HandOverThatCannotOpenTheNewInstance) {
    const std::string nowy = tmp / "Zimbrel-nowy";
    zapiszPlik(nowy, czytajPlik(programZbudowany()) + "\nnowa wersja\n");
    fs::permissions(nowy, fs::perms(0755));
    ASSERT_EQ(publikuj(1, nowy), "");
    const std::string pusty = tmp / "Aplikacje/Zimbrel.app";
    fs::create_directories(pusty + "/Contents/MacOS");
    Proces& start =
        uruchom({"--folder", dane, "--adres", adres, "--cel", tmp / "Aplikacje", "--po-angielsku"},
                {{"ZIMBREL_PAKIET", pusty}, {"ZIMBREL_GRA_TRYB", "koniec"}});
    EXPECT_EQ(start.czekajNaKoniec(dlugo), 0);
    auto l = log();
    auto nieudane = std::find_if(l.begin(), l.end(), [](const std::string& linia) {
        return linia.starts_with("nie można uruchomić nowej wersji: ");
    });
    ASSERT_NE(nieudane, l.end());
    EXPECT_NE(std::find(nieudane, l.end(), "gra gotowa, wydanie 1"), l.end());
    ASSERT_EQ(raporty().size(), 1u);
    EXPECT_EQ(raporty().front().srodowisko.at("ZIMBREL_PROGRAM"), pusty);
    EXPECT_TRUE(fs::exists(dane + "/program"));
}

}  // namespace
}  // namespace zimbrel
