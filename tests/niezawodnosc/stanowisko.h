// What the reliability tests share: releases published into a store served by nginx, the
// update driver as a child process, folder snapshots, and the figures the tests record.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "release/kawalek.h"
#include "tests/serwery/serwer_nginx.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/gniazdo_lokalne.h"
#include "tests/wspolne/losowe.h"
#include "tests/wspolne/pliki.h"
#include "tests/wspolne/proces_potomny.h"
#include "tests/wspolne/sterownik.h"
#include "tests/wspolne/wydanie_testowe.h"
#include "tools/wydaj/wydawca.h"

namespace zimbrel::testy {

namespace fs = std::filesystem;

inline const std::string plikGry = "ZimbrelGra.app/Contents/MacOS/zimbrel-gra";

// Text that packs well.
inline std::string wiersze(int ile, int ziarno) {
    std::string t;
    for (int i = 0; i < ile; ++i) t += "wiersz " + std::to_string((i * 7 + ziarno) % 113) + "\n";
    return t;
}

// Copies the tree `z` to `na` (created); with `czasy` every file keeps its modification time,
// so fingerprints saved for the original still match the copy.
inline void kopiujDrzewo(const std::string& z, const std::string& na, bool czasy) {
    fs::create_directories(na);
    for (auto& w : fs::recursive_directory_iterator(z)) {
        fs::path cel = fs::path(na) / fs::relative(w.path(), z);
        if (w.is_directory()) {
            fs::create_directories(cel);
        } else if (w.is_regular_file()) {
            fs::copy_file(w.path(), cel, fs::copy_options::overwrite_existing);
            fs::permissions(cel, w.status().permissions());
            if (czasy) fs::last_write_time(cel, fs::last_write_time(w.path()));
        }
    }
}

// The environment entries that load the crash tests' preloaded counter (libzimbrel_zabojca) into
// a program of this build, next to the sanitizers' own options.
inline std::vector<std::string> srodowiskoZabojcy() {
    std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
    if (const char* a = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + a;
    return {
        "LD_PRELOAD=" + std::string(ZIMBREL_BUDOWA) + "/tests/niezawodnosc/libzimbrel_zabojca.so",
        asan};
}

// The update driver of this build as a child process, stdout to a file, stderr discarded;
// `srodowisko` ("NAME=value") adds to the environment or replaces a variable of that name;
// `limitPlikow`, when not 0, is its open-file limit (soft and hard); stdout goes to `wyjscie`,
// by default beside the data folder.
// The destructor kills it and reaps it if it still runs.
class Sterownik {
  public:
    struct Wynik {
        bool zabity = false;  // ended by SIGKILL
        int kod = -1;         // exit status otherwise
        std::string stan;     // last stdout line
    };

    Sterownik(const std::string& dane, const std::string& adres, const std::string& ca,
              const std::vector<std::string>& srodowisko = {}, bool napraw = false,
              rlim_t limitPlikow = 0, const std::string& wyjscie = {})
        : wyjscie_(wyjscie.empty() ? dane + ".wyjscie" : wyjscie),
          proces_(uruchomienie(dane, adres, ca, srodowisko, napraw, limitPlikow, wyjscie_)) {}

    // SIGKILL now; false when the process had already ended by itself.
    bool zabij() { return proces_.wyslij(SIGKILL); }
    // Waits for the end (at most `limit`, two minutes by default, then kills).
    Wynik czekaj(std::chrono::milliseconds limit = std::chrono::minutes(2)) {
        if (!proces_.czekaj(limit)) proces_.zabij();
        Wynik w;
        const auto& status = proces_.status();
        w.zabity = status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL;
        w.kod = proces_.kod().value_or(-1);
        std::string t = czytajPlik(wyjscie_);
        while (!t.empty() && t.back() == '\n') t.pop_back();
        auto n = t.rfind('\n');
        w.stan = n == std::string::npos ? t : t.substr(n + 1);
        return w;
    }
    std::chrono::duration<double> czas() const { return proces_.koniec() - proces_.start(); }

  private:
    static Uruchomienie uruchomienie(const std::string& dane, const std::string& adres,
                                     const std::string& ca,
                                     const std::vector<std::string>& srodowisko, bool napraw,
                                     rlim_t limitPlikow, const std::string& wyjscie) {
        Uruchomienie u = uruchomienieSterownika(dane, adres, ca, napraw);
        u.srodowisko = srodowiskoZeZmianami(srodowisko);
        u.wyjscie = wyjscie;
        u.limitPlikow = limitPlikow;
        return u;
    }

    std::string wyjscie_;
    ProcesPotomny proces_;
};

// One run of the driver to its end.
inline Sterownik::Wynik uruchomSterownik(const std::string& dane, const std::string& adres,
                                         const std::string& ca, bool napraw = false) {
    Sterownik s(dane, adres, ca, {}, napraw);
    return s.czekaj();
}

// Figures of one test, written as rows of the reliability table into the build folder: one
// file per test, replaced by each run, read by tests/niezawodnosc/tabela.
class Wyniki {
  public:
    explicit Wyniki(std::string nazwa) : nazwa_(std::move(nazwa)) {}
    // One row: the area, what was done, how many times, and what held.
    void wiersz(const std::string& obszar, const std::string& co, long long ile,
                const std::string& wytrzymalo) {
        tekst_ += obszar + "\t" + co + "\t" + std::to_string(ile) + "\t" + wytrzymalo + "\n";
    }
    void zapisz() const {
        std::string folder = std::string(ZIMBREL_BUDOWA) + "/niezawodnosc";
        std::error_code e;
        fs::create_directories(folder, e);
        std::ofstream(folder + "/" + nazwa_ + ".tsv", std::ios::trunc) << tekst_;
    }

  private:
    std::string nazwa_;
    std::string tekst_;
};

// Two releases of a small game published into one store that nginx serves over HTTPS: a data
// folder with release 1 installed by the driver, then release 2 announced.
class DwaWydania {
  public:
    // Names the folders and starts nginx over the store.
    bool przygotuj() {
        zrodlo1 = tmp / "zrodlo1";
        zrodlo2 = tmp / "zrodlo2";
        magazyn = tmp / "magazyn";
        wzor = tmp / "wzor";
        fs::create_directories(magazyn);
        program = tmp / "Zimbrel";
        zapiszPlik(program, "program startowy\n");
        nginx = std::make_unique<SerwerNginx>(magazyn);
        if (!nginx->dziala()) return false;
        return true;
    }
    void poloz(const std::string& zrodlo, const std::string& p, const std::string& tresc) {
        polozPlik(zrodlo + "/" + p, tresc);
    }
    // The two sources: release 2 changes the middle of a large file and whole small ones, keeps
    // others, adds files, drops a folder, and turns a file into a folder and a folder into a file.
    void zrodla() {
        std::string duzy = losowe(3 << 20, 1);
        poloz(zrodlo1, plikGry, "#!/bin/sh\necho gra 1\n");
        poloz(zrodlo1, "data/duzy1.pak", duzy);
        poloz(zrodlo1, "data/duzy2.pak", losowe(5 << 19, 2));
        poloz(zrodlo1, "data/tekst.txt", wiersze(60000, 1));
        for (int i = 0; i < 20; ++i) {
            poloz(zrodlo1, "male/plik" + std::to_string(i) + ".txt", wiersze(50 + i, i));
        }
        poloz(zrodlo1, "usuwany/a.txt", "do usuniecia\n");
        poloz(zrodlo1, "usuwany/b.bin", losowe(70000, 3));
        poloz(zrodlo1, "pusty", "");
        poloz(zrodlo1, "zmiana", "plik, ktory stanie sie folderem\n");
        poloz(zrodlo1, "katalog/x.txt", "folder, ktory stanie sie plikiem\n");
        poloz(zrodlo1, "katalog/pod/y.txt", "y\n");

        kopiujDrzewo(zrodlo1, zrodlo2, false);
        fs::remove_all(zrodlo2 + "/usuwany");
        fs::remove(zrodlo2 + "/zmiana");
        poloz(zrodlo2, "zmiana/w-srodku.txt", "teraz folder\n");
        fs::remove_all(zrodlo2 + "/katalog");
        poloz(zrodlo2, "katalog", "teraz plik\n");
        poloz(zrodlo2, plikGry, "#!/bin/sh\necho gra 2\n");
        duzy.replace(3 << 19, 200000, losowe(200000, 4));  // the middle changes, the rest stays
        poloz(zrodlo2, "data/duzy1.pak", duzy);
        poloz(zrodlo2, "data/tekst.txt", wiersze(61000, 2));
        for (int i = 0; i < 20; i += 2) {
            poloz(zrodlo2, "male/plik" + std::to_string(i) + ".txt", wiersze(40 + i, i + 1));
        }
        for (int i = 0; i < 5; ++i) {
            poloz(zrodlo2, "nowe/plik" + std::to_string(i) + ".txt", wiersze(30 + i, i));
        }
        poloz(zrodlo2, "nowe/duzy3.pak", losowe(3 << 19, 5));
    }
    // Publishes `zrodlo` as release `numer`; the error text, empty on success.
    std::string wydajZ(const std::string& zrodlo, std::int64_t numer) {
        UstawieniaWydania u =
            ustawieniaTestowe(zrodlo + "/", program, numer, {nginx->adresHttps()}, magazyn);
        u.watki = 2;
        WynikWydania w = wydaj(u);
        if (w.ok()) ostatnie = w.wydanie;
        return w.blad;
    }
    // The manifest text of the release last published.
    std::string tekstSpisu() const {
        std::string sciezka = magazyn + "/spis/" + ostatnie.spis;
        return ostatnie.spisSpakowany > 0
                   ? rozpakuj(czytajPlik(sciezka + ".z"), ostatnie.spisIle).value_or("")
                   : czytajPlik(sciezka);
    }

    FolderTymczasowy tmp;
    std::string zrodlo1, zrodlo2, magazyn, wzor, program;
    std::unique_ptr<SerwerNginx> nginx;
    Wydanie ostatnie;
};

// The start the reliability tests share: skipped when this build trusts no key made here;
// otherwise nginx over the store, both releases' source folders, release 1 published, and an
// address where no server is, held for the whole test.
// A fixture's own SetUp calls this first and stops when it skipped or failed.
class ZDwomaWydaniami : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(ZIMBREL_KLUCZ_DEWELOPERSKI).empty()) {
            GTEST_SKIP() << "this build trusts no key made here";
        }
        ASSERT_TRUE(w.przygotuj());
        w.zrodla();
        ASSERT_EQ(w.wydajZ(w.zrodlo1, 1), "");
        ASSERT_TRUE(bezSerwera.dziala());
    }
    bool gotowe() const { return !IsSkipped() && !HasFatalFailure(); }

    DwaWydania w;
    GniazdoLokalne bezSerwera = GniazdoLokalne::bezSerwera();
};

// The game files of a data folder, without the state files and their temporary copies.
inline std::map<std::string, std::string> plikiGry(const std::string& dane) {
    auto wynik = plikiFolderu(dane + "/gra");
    for (auto it = wynik.begin(); it != wynik.end();) {
        bool stanu = it->first == ".spis" || it->first == ".stan" ||
                     it->first.starts_with(".spis.") || it->first.starts_with(".stan.");
        it = stanu ? wynik.erase(it) : std::next(it);
    }
    return wynik;
}

// The files of `jest` that differ from `ma`, by path only; empty when both are equal.
inline std::string roznice(const std::map<std::string, std::string>& jest,
                           const std::map<std::string, std::string>& ma) {
    std::string wynik;
    for (const auto& [p, t] : jest) {
        auto m = ma.find(p);
        if (m == ma.end())
            wynik += p + " is extra; ";
        else if (m->second != t)
            wynik += p + " differs; ";
    }
    for (const auto& [p, t] : ma) {
        if (!jest.contains(p)) wynik += p + " is missing; ";
    }
    return wynik;
}

// `gra` without the rebuild copies an interrupted run leaves: P + ".nowy", and whatever lies in
// a stand-in folder.
inline std::map<std::string, std::string> bezKopii(std::map<std::string, std::string> gra) {
    for (auto it = gra.begin(); it != gra.end();) {
        bool kopia = it->first.ends_with(".nowy") || it->first.find(".nowy/") != std::string::npos;
        it = kopia ? gra.erase(it) : std::next(it);
    }
    return gra;
}

}  // namespace zimbrel::testy
