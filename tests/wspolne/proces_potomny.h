// The one owner of the programs a test starts: the servers, the drivers, the programs under
// test. Started with fork and exec, stopped and reaped by its destructor.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shared/deskryptor.h"

namespace zimbrel::testy {

// How to start a child. Standard input is always /dev/null; every descriptor of the test
// process that is not named here stays behind.
struct Uruchomienie {
    std::vector<std::string> argumenty;  // argv; the first is the program's path
    // The whole environment, "NAME=value" each; nothing: the test process's own.
    std::optional<std::vector<std::string>> srodowisko;
    bool szukajWSciezce = false;        // the program is a name looked up in PATH
    std::string wyjscie = "/dev/null";  // standard output, a file created or truncated
    std::string bledy = "/dev/null";    // standard error; the same path as `wyjscie`: one file
    std::string folder;                 // the working folder; empty: the test process's
    std::vector<int> przekazane;        // descriptors the child gets as 3, 4, ... in this order
    // Sent to the child when the thread that started it ends (also when the test process dies);
    // 0: none.
    int sygnalOsierocenia = SIGKILL;
    // Its own process group, so that stopping it also stops what it started itself.
    bool wlasnaGrupa = false;
    rlim_t limitPlikow = 0;  // its open-file limit, soft and hard; 0: inherited
};

// The environment of the test process as "NAME=value" entries, with `zmiany` ("NAME=value")
// added or replacing the variables of their names.
std::vector<std::string> srodowiskoZeZmianami(const std::vector<std::string>& zmiany);
// `zmienne` as "NAME=value" entries.
std::vector<std::string> wpisySrodowiska(const std::map<std::string, std::string>& zmienne);

class ProcesPotomny {
  public:
    // Starts the child; `uruchomiony()` is false when it could not be forked or a file of its
    // standard streams could not be opened (the reason went to stderr). An exec that fails
    // ends the child with status 127.
    explicit ProcesPotomny(const Uruchomienie& u);
    // Kills it (and its group) with SIGKILL and reaps it, unless it was already reaped.
    ~ProcesPotomny();
    ProcesPotomny(const ProcesPotomny&) = delete;
    ProcesPotomny& operator=(const ProcesPotomny&) = delete;

    bool uruchomiony() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // True while it runs; reaps it once it ended.
    bool dziala();
    // Waits up to `limit` for its end; its wait status once reaped, nothing while it runs.
    std::optional<int> czekaj(std::chrono::milliseconds limit);
    // Sends `sygnal` (to its group when it has one); false when it had already ended.
    bool wyslij(int sygnal);
    // Sends `sygnal`, waits up to `limit` for the end, then kills with SIGKILL; reaped after.
    void zatrzymaj(int sygnal, std::chrono::milliseconds limit);
    // SIGKILL now, and reaped.
    void zabij() { zatrzymaj(SIGKILL, std::chrono::milliseconds(0)); }

    // The wait status once reaped.
    const std::optional<int>& status() const { return status_; }
    // The exit code once it ended by itself; nothing while it runs or when a signal ended it.
    std::optional<int> kod() const;
    // The exit code, or 128 + the signal that ended it; nothing while it runs.
    std::optional<int> kodLubSygnal() const;
    // When it was started, and when it was seen ended (the start while it runs).
    std::chrono::steady_clock::time_point start() const { return start_; }
    std::chrono::steady_clock::time_point koniec() const { return koniec_; }

  private:
    bool zbierz(bool czekajNaKoniec);
    pid_t pid_ = -1;
    Deskryptor pidfd_;  // readable once the child ended; none where the system has none
    bool grupa_ = false;
    bool zebrany_ = false;  // reaped (or taken by another reaper)
    std::optional<int> status_;
    std::chrono::steady_clock::time_point start_, koniec_;
};

}  // namespace zimbrel::testy
