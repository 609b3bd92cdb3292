// The bench of the end-to-end tests: a private X server and nginx, the start program's bundle
// as built, started as a child with its options and environment, and what can be seen of it
// afterwards: its log, its pictures, its data folder, what the demo game reported, the windows
// on the X server and the processes it left. A failing test prints the log, the pictures' names,
// the game's reports and the starts' output; with ZIMBREL_E2E_SLADY set, every test does.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/okna.h"
#include "tests/platforma/serwer_x.h"
#include "tests/serwery/serwer_nginx.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"
#include "tests/wspolne/proces_potomny.h"

namespace zimbrel::testy {

using Zmienne = std::map<std::string, std::string>;
using namespace std::chrono_literals;

// The start program's bundle as built (a canonical path), its executable, and the game bundle.
std::string pakietZbudowany();
std::string programZbudowany();
std::string graZbudowana();

// Checks `warunek` every 50 ms until it holds; false when `limit` passed first.
bool czekaj(const std::function<bool()>& warunek, std::chrono::milliseconds limit);

// One program run as a child of the test (a start of the start program, or the game itself),
// with standard input on /dev/null and both output streams in the file `wyjscie`; it gets
// SIGKILL when the test's thread ends. The destructor kills and reaps it if it still runs.
class Proces {
  public:
    Proces(const std::vector<std::string>& argv, const Zmienne& srodowisko,
           const std::string& wyjscie);

    pid_t pid() const { return proces_.pid(); }
    // True while it runs; reaps it once it ended.
    bool dziala() { return proces_.dziala(); }
    // Its exit status once it ended within `limit` (128 + the signal when one killed it).
    std::optional<int> czekajNaKoniec(std::chrono::milliseconds limit);
    void zabij() { proces_.zabij(); }

  private:
    ProcesPotomny proces_;
};

// What the demo game reported at one start.
struct Raport {
    long long pid = 0;
    std::string program;                  // its argv[0]
    std::vector<std::string> argumenty;   // the rest of its argv
    Zmienne srodowisko;                   // its ZIMBREL_ variables
    std::string folder;                   // its working folder
    std::string wejscie, wyjscie, bledy;  // where its standard streams led
};
std::vector<Raport> czytajRaporty(const std::string& plik);

// The messages of the log's lines, time stamps left out.
std::vector<std::string> czytajLog(const std::string& plik);

// Width and height of a whole PNG file (up to its end chunk); nothing when it is none.
std::optional<std::pair<int, int>> rozmiarPng(const std::string& plik);

// `tekst` cut at line feeds.
std::vector<std::string> linie(const std::string& tekst);

// For whatever a loaded machine under the sanitizers may need.
constexpr auto dlugo = 90s;

// The lines of ZIMBREL_OPCJE the game gets for a start program run with `argv`.
std::string opcjeGry(const std::vector<std::string>& argv);

// `pierwszy` followed by `reszta`.
std::vector<std::string> zPrzodu(std::string pierwszy, const std::vector<std::string>& reszta);

// A picture of one whole screen (an 800×500 PNG).
::testing::AssertionResult obrazEkranu(const std::string& plik);

// Waits until the picture `plik` is whole: it is written after the screen's log line.
::testing::AssertionResult czekajNaObraz(const std::string& plik);

// True when something (a link too) is at `sciezka`.
bool istnieje(const std::string& sciezka);

class StartE2e : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A game folder to publish: the demo game and a small data file.
    const std::string& zrodloGry();
    // Publishes the game folder `gra` (default: `zrodloGry()`) as release `numer` with
    // `program` as the start program into the store `magazyn` (default: the one nginx serves),
    // announcing `adresy` (default: `adres`). Empty when it worked, else why not.
    std::string publikuj(std::int64_t numer, const std::string& program,
                         const std::string& magazyn = {}, std::vector<std::string> adresy = {},
                         const std::string& gra = {});

    // The environment each start gets: the test's own without ZIMBREL_ names, on this X
    // server, with pictures, scripted clicks (empty value), the game's report file, a limit on
    // the game's time, and the bench's tag; then `dodatkowe`.
    Zmienne srodowisko(const Zmienne& dodatkowe = {}) const;
    // Starts the built start program with `opcje` after its own path.
    Proces& uruchom(const std::vector<std::string>& opcje, const Zmienne& dodatkowe = {});
    // Starts the built start program with `opcje` through `przed`, a command that ends by
    // running the rest of its arguments (a shell that prepares something, then execs).
    Proces& uruchomPrzez(const std::vector<std::string>& przed,
                         const std::vector<std::string>& opcje, const Zmienne& dodatkowe = {});
    // Starts the game installed in the data folder by hand, as a player would.
    Proces& uruchomGre(const Zmienne& dodatkowe = {});

    std::string plikLogu() const { return dane + "/zimbrel-start.log"; }
    std::vector<std::string> log() const { return czytajLog(plikLogu()); }
    // Waits until the log holds the message `tekst` at index `od` or later; its index.
    std::optional<std::size_t> czekajNaLog(const std::string& tekst,
                                           std::chrono::milliseconds limit,
                                           std::size_t od = 0) const;
    std::vector<Raport> raporty() const { return czytajRaporty(raport); }
    bool czekajNaRaporty(std::size_t ile, std::chrono::milliseconds limit) const;
    std::string zrzut(const std::string& tytul) const { return zrzuty + "/" + tytul + ".png"; }

    // Waits up to `limit` for a viewable window of process `pid` wider than 300 points on this
    // X server. Gives the moment just before the last look that did not find it: the window
    // appeared after that moment.
    std::optional<std::chrono::steady_clock::time_point> czekajNaOkno(
        pid_t pid, std::chrono::milliseconds limit) const;
    // True when process `pid` has a viewable window wider than `szerszeNiz` points.
    bool maOkno(pid_t pid, double szerszeNiz = -1) const;

    // The live processes that carry this bench's tag (the start programs, the games and
    // whatever they opened): pid → executable. Reaps those of them that ended.
    std::map<pid_t, std::string> procesy();
    // The exit status of an adopted process that `procesy()` reaped.
    std::optional<int> koniec(pid_t pid) const {
        auto k = konce_.find(pid);
        return k == konce_.end() ? std::nullopt : std::optional<int>(k->second);
    }
    // Kills every tagged process and every start, and reaps them.
    void zakonczWszystko();

    SerwerX x;
    FolderTymczasowy tmp;
    std::unique_ptr<SerwerNginx> nginx;
    std::string dane;        // the data folder ("--folder"), not made
    std::string aplikacje;   // an Applications folder ("--cel"), not made
    std::string adres;       // nginx's base address for the store
    std::string zrzuty;      // the pictures' folder
    std::string raport;      // the game's report file
    std::string sanitizery;  // where sanitizer reports of every started process go
    std::string znacznik;    // the tag in the environment of everything started here

  private:
    void pokazSlady();
    std::string zrodlo_;
    std::vector<std::unique_ptr<Proces>> starty_;
    std::set<pid_t> widziane_;    // tagged processes seen so far
    std::map<pid_t, int> konce_;  // exit statuses of reaped adopted processes
};

}  // namespace zimbrel::testy
