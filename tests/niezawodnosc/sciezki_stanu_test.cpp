// What a player's machine may leave at the paths of the state and lock files: a pipe, a folder,
// a dangling link or a socket at each. No run hangs on one: each ends in a few seconds with a
// sound result, says once what gave way, and the next run finds everything in order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "shared/blad.h"
#include "shared/deskryptor.h"
#include "tests/niezawodnosc/stanowisko.h"
#include "tests/wspolne/linie_logu.h"

namespace zimbrel {
namespace {

using namespace testy;
using namespace std::chrono_literals;

// True once `warunek` holds, asked every 20 ms; false after `limit`.
bool czekajNa(const std::function<bool()>& warunek, std::chrono::milliseconds limit) {
    const auto koniec = std::chrono::steady_clock::now() + limit;
    while (!warunek()) {
        if (std::chrono::steady_clock::now() >= koniec) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// True when another process holds the lock of the file `sciezka`.
bool zajeta(const std::string& sciezka) {
    Deskryptor d(::open(sciezka.c_str(), O_RDONLY | O_CLOEXEC));
    return d.otwarty() && ::flock(d.fd(), LOCK_EX | LOCK_NB) != 0;
}

class SciezkiStanu : public ZDwomaWydaniami {};

TEST_F(SciezkiStanu, WhateverStandsAtAStatePathTheRunEndsSoundlyAndTheNextSucceeds) {
    if (!gotowe()) return;
    const std::string ca = w.nginx->plikCA(), adres = w.nginx->adresHttps();
    int przypadkow = 0;
    double najdluzej = 0;
    for (const std::string sciezka :
         {"gra/.spis", "gra/.stan", ".wydanie", ".blokada", "program"}) {
        for (const std::string rodzaj : {"pipe", "folder", "link", "socket"}) {
            SCOPED_TRACE(rodzaj + " at " + sciezka);
            // Short folder names: a socket's path has a small limit.
            const std::string dane = w.tmp / ("d" + std::to_string(przypadkow++));
            ASSERT_EQ(uruchomSterownik(dane, adres, ca).stan, "gotowe");
            ASSERT_TRUE(postawNieZwykly(rodzaj, dane + "/" + sciezka));

            Sterownik pierwszy(dane, adres, ca);
            const auto wynik = pierwszy.czekaj(5s);
            ASSERT_FALSE(wynik.zabity) << "the run did not end within 5 s";
            EXPECT_EQ(wynik.stan, "gotowe");
            najdluzej = std::max(najdluzej, pierwszy.czas().count());
            const std::string nazwa = fs::path(sciezka).filename().string();
            EXPECT_EQ(ileLiniiLogu(czytajPlik(dane + "/zimbrel-start.log"), tekstUsunietego(nazwa)),
                      1);

            Sterownik drugi(dane, adres, ca);
            EXPECT_EQ(drugi.czekaj(5s).stan, "gotowe");
            EXPECT_EQ(roznice(plikiGry(dane), plikiFolderu(w.zrodlo1)), "");
            struct stat st {};
            if (::lstat((dane + "/" + sciezka).c_str(), &st) == 0) {
                EXPECT_TRUE(S_ISREG(st.st_mode)) << "still no regular file";
            } else {
                // Only what the run writes when it changes: the floor and the start program.
                EXPECT_TRUE(sciezka == ".wydanie" || sciezka == "program")
                    << "the state file is missing";
            }
            fs::remove_all(dane);
        }
    }
    Wyniki tabela("sciezki-stanu");
    tabela.wiersz("State and lock paths",
                  "a pipe, a folder, a dangling link and a socket at each of .spis, .stan, "
                  ".wydanie, .blokada and program (longest run " +
                      std::to_string(static_cast<int>(najdluzej * 1000)) + " ms)",
                  przypadkow,
                  "held: every run ended in time with gotowe and one log line; the next run "
                  "complete");
    if (!HasFailure()) tabela.zapisz();
}

// Two runs at once on a fresh folder with a dangling link at the lock path: the link gives way
// to one lock file, the runs take turns, and the folder ends whole with its state.
TEST_F(SciezkiStanu, TwoRunsAtOnceWithALinkAtTheLock) {
    if (!gotowe()) return;
    const std::string ca = w.nginx->plikCA(), adres = w.nginx->adresHttps();
    constexpr int rund = 10;
    for (int runda = 0; runda < rund; ++runda) {
        SCOPED_TRACE("round " + std::to_string(runda));
        const std::string dane = w.tmp / ("r" + std::to_string(runda));
        fs::create_directories(dane);
        fs::create_symlink("/nie-ma/x", dane + "/.blokada");
        Sterownik a(dane, adres, ca, {}, false, 0, dane + ".a");
        Sterownik b(dane, adres, ca, {}, false, 0, dane + ".b");
        EXPECT_EQ(a.czekaj().stan, "gotowe");
        EXPECT_EQ(b.czekaj().stan, "gotowe");
        EXPECT_EQ(roznice(plikiGry(dane), plikiFolderu(w.zrodlo1)), "");
        EXPECT_TRUE(fs::is_regular_file(dane + "/gra/.stan"));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dane + "/.blokada")));
        EXPECT_EQ(
            ileLiniiLogu(czytajPlik(dane + "/zimbrel-start.log"), tekstUsunietego(".blokada")), 1);
        EXPECT_EQ(uruchomSterownik(dane, adres, ca).stan, "gotowe");
        fs::remove_all(dane);
    }
    Wyniki tabela("blokada-z-linkiem");
    tabela.wiersz(
        "Run lock", "two runs at once on a fresh folder with a dangling link at the lock file",
        rund, "held: the link replaced once, both runs gotowe, the folder whole with its state");
    if (!HasFailure()) tabela.zapisz();
}

// A holder of the run lock that is stopped: the waiting run says so within 3 s and goes on once
// the holder is gone.
TEST_F(SciezkiStanu, AStoppedLockHolderIsToldOfInTheLog) {
    if (!gotowe()) return;
    const std::string dane = w.tmp / "dane";
    fs::create_directories(dane);
    testy::zapiszPlik(dane + "/.blokada", "");
    Uruchomienie u;
    u.argumenty = {"flock", dane + "/.blokada", "sleep", "60"};
    u.szukajWSciezce = true;
    u.wlasnaGrupa = true;  // flock(1) and its command, which keeps the lock, stop and end as one
    ProcesPotomny wlasciciel(u);
    ASSERT_TRUE(wlasciciel.uruchomiony());
    // Held once flock(1) runs its command.
    ASSERT_TRUE(czekajNa([&] { return zajeta(dane + "/.blokada"); }, 5s));
    ASSERT_TRUE(wlasciciel.wyslij(SIGSTOP));

    const auto start = std::chrono::steady_clock::now();
    Sterownik czekajacy(dane, w.nginx->adresHttps(), w.nginx->plikCA());
    const std::string log = dane + "/zimbrel-start.log";
    EXPECT_TRUE(czekajNa(
        [&] { return ileLiniiLogu(czytajPlik(log), "czekam na blokadę .blokada") == 1; }, 3s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    wlasciciel.zabij();
    EXPECT_EQ(czekajacy.czekaj(30s).stan, "gotowe");
    EXPECT_EQ(ileLiniiLogu(czytajPlik(log), "czekam na blokadę .blokada"), 1);
}

}  // namespace
}  // namespace zimbrel
