// What a player's machine may leave at the paths of the state and lock files: a pipe, a folder,
// a dangling link or a socket at each. No run hangs on one: each ends in a few seconds with a
// sound result, says once what gave way, and the next run finds everything in order.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "shared/blad.h"
#include "tests/niezawodnosc/stanowisko.h"
#include "tests/wspolne/linie_logu.h"

namespace zimbrel {
namespace {

using namespace testy;
using namespace std::chrono_literals;

// Plants `rodzaj` at `sciezka`, after removing what is there.
void postaw(const std::string& rodzaj, const std::string& sciezka) {
    std::error_code e;
    fs::remove_all(sciezka, e);
    if (rodzaj == "pipe") {
        ASSERT_EQ(::mkfifo(sciezka.c_str(), 0644), 0);
    } else if (rodzaj == "folder") {
        ASSERT_TRUE(polozPlik(sciezka + "/w/srodku", "x"));
    } else if (rodzaj == "link") {
        fs::create_symlink("/nie-ma/x", sciezka);
    } else {
        // A socket stands in for a device: opening it fails, reading it cannot.
        int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        ASSERT_LT(sciezka.size(), sizeof a.sun_path) << sciezka;
        std::copy(sciezka.begin(), sciezka.end(), a.sun_path);
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::close(s);
    }
}

class SciezkiStanu : public ZDwomaWydaniami {};

TEST_F(SciezkiStanu, WhateverStandsAtAStatePathTheRunEndsSoundlyAndTheNextSucceeds) {
    if (!gotowe()) return;
    const std::string ca = w.nginx->plikCA(), adres = w.nginx->adresHttps();
    int przypadkow = 0;
    double najdluzej = 0;
    for (const std::string sciezka : {"gra/.spis", "gra/.stan", ".wydanie", ".blokada", "program"}) {
        for (const std::string rodzaj : {"pipe", "folder", "link", "socket"}) {
            SCOPED_TRACE(rodzaj + " at " + sciezka);
            // Short folder names: a socket's path has a small limit.
            const std::string dane = w.tmp / ("d" + std::to_string(przypadkow++));
            ASSERT_EQ(uruchomSterownik(dane, adres, ca).stan, "gotowe");
            postaw(rodzaj, dane + "/" + sciezka);

            Sterownik pierwszy(dane, adres, ca);
            const auto wynik = pierwszy.czekaj(5s);
            ASSERT_FALSE(wynik.zabity) << "the run did not end within 5 s";
            EXPECT_EQ(wynik.stan, "gotowe");
            najdluzej = std::max(najdluzej, pierwszy.czas().count());
            const std::string nazwa = fs::path(sciezka).filename().string();
            EXPECT_EQ(ileLiniiLogu(czytajPlik(dane + "/zimbrel-start.log"), tekstUsunietego(nazwa)), 1);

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

}  // namespace
}  // namespace zimbrel
