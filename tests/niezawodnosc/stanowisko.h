// What the reliability tests share: releases published into a store served by nginx, the
// update driver as a child process, folder snapshots, and the figures the tests record.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "release/kawalek.h"
#include "tests/serwery/serwer_nginx.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tools/wydaj/wydawca.h"

namespace zimbrel::testy {

namespace fs = std::filesystem;

inline const std::string plikGry = "ZimbrelGra.app/Contents/MacOS/zimbrel-gra";

// `n` bytes that do not compress, the same for the same `ziarno`.
inline std::string losowe(std::size_t n, unsigned ziarno) {
    std::mt19937_64 g(ziarno);
    std::string s(n + 8, '\0');
    for (std::size_t i = 0; i < n; i += 8) {
        std::uint64_t x = g();
        std::memcpy(s.data() + i, &x, 8);
    }
    s.resize(n);
    return s;
}

// The whole content of a file, read in large blocks; empty when it does not open.
inline std::string tresc(const std::string& sciezka) {
    std::string wynik;
    int fd = ::open(sciezka.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return wynik;
    struct stat s {};
    if (::fstat(fd, &s) == 0) wynik.resize(static_cast<std::size_t>(s.st_size));
    std::size_t przeczytane = 0;
    for (;;) {
        if (przeczytane == wynik.size()) wynik.resize(wynik.size() + 65536);
        ssize_t n = ::read(fd, wynik.data() + przeczytane, wynik.size() - przeczytane);
        if (n <= 0) break;
        przeczytane += static_cast<std::size_t>(n);
    }
    ::close(fd);
    wynik.resize(przeczytane);
    return wynik;
}

// Text that packs well.
inline std::string wiersze(int ile, int ziarno) {
    std::string t;
    for (int i = 0; i < ile; ++i) t += "wiersz " + std::to_string((i * 7 + ziarno) % 113) + "\n";
    return t;
}

// Every regular file below `folder`: relative path to content.
inline std::map<std::string, std::string> pliki(const std::string& folder) {
    std::map<std::string, std::string> wynik;
    std::error_code e;
    for (auto it = fs::recursive_directory_iterator(folder, e); !e && it != fs::end(it);
         it.increment(e)) {
        if (it->is_regular_file()) {
            wynik[fs::relative(it->path(), folder).string()] = tresc(it->path().string());
        }
    }
    return wynik;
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

// A base address where nothing listens: a port the kernel handed out and took back.
inline std::string adresBezSerwera() {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 1;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0) {
        port = ntohs(a.sin_port);
    }
    ::close(s);
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

// The update driver of this build as a child process, stdout to a file, stderr discarded;
// `srodowisko` ("NAME=value") adds to the environment or replaces a variable of that name;
// `limitPlikow`, when not 0, is its open-file limit (soft and hard).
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
              rlim_t limitPlikow = 0)
        : wyjscie_(dane + ".wyjscie") {
        std::string program = std::string(ZIMBREL_BUDOWA) + "/zimbrel-aktualizuj";
        std::vector<std::string> argumenty = {program, "--folder", dane, "--adres",
                                              adres,   "--ca",     ca,   "--bez-programu"};
        argumenty.emplace_back("--bez-sprawdzania-gry");  // other tests' games do not count
        if (napraw) argumenty.emplace_back("--napraw");
        std::vector<char*> argv;
        for (auto& a : argumenty) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string_view zmienna = *e;
            bool zastapiona = false;
            for (const auto& z : srodowisko) {
                zastapiona |= zmienna.starts_with(z.substr(0, z.find('=') + 1));
            }
            if (!zastapiona) env.emplace_back(zmienna);
        }
        for (const auto& e : srodowisko) env.push_back(e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            int out = ::open(wyjscie_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int nic = ::open("/dev/null", O_WRONLY);
            if (out >= 0) ::dup2(out, 1);
            if (nic >= 0) ::dup2(nic, 2);
            if (limitPlikow) {
                rlimit limit{limitPlikow, limitPlikow};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            }
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        start_ = std::chrono::steady_clock::now();
    }
    ~Sterownik() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            czekaj();
        }
    }
    Sterownik(const Sterownik&) = delete;
    Sterownik& operator=(const Sterownik&) = delete;

    // SIGKILL now; false when the process had already ended by itself.
    bool zabij() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            zapiszStatus(status);
            return false;
        }
        ::kill(pid_, SIGKILL);
        return true;
    }
    // Waits for the end (at most two minutes, then kills).
    Wynik czekaj() {
        auto koniec = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (pid_ > 0) {
            int status = 0;
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                zapiszStatus(status);
                break;
            }
            if (r < 0) {
                pid_ = -1;
                break;
            }
            if (std::chrono::steady_clock::now() > koniec) ::kill(pid_, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return wynik_;
    }
    std::chrono::duration<double> czas() const { return koniec_ - start_; }

  private:
    void zapiszStatus(int status) {
        koniec_ = std::chrono::steady_clock::now();
        pid_ = -1;
        wynik_.zabity = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        wynik_.kod = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::string t = czytajPlik(wyjscie_);
        while (!t.empty() && t.back() == '\n') t.pop_back();
        auto n = t.rfind('\n');
        wynik_.stan = n == std::string::npos ? t : t.substr(n + 1);
    }

    std::string wyjscie_;
    pid_t pid_ = -1;
    Wynik wynik_;
    std::chrono::steady_clock::time_point start_, koniec_;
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
        fs::create_directories(fs::path(zrodlo + "/" + p).parent_path());
        zapiszPlik(zrodlo + "/" + p, tresc);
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
        UstawieniaWydania u;
        u.klucz = ZIMBREL_KLUCZ_DEWELOPERSKI;
        u.gra = zrodlo + "/";
        u.program = program;
        u.numer = numer;
        u.adresy = {nginx->adresHttps()};
        u.poziom = 1;
        u.magazyn = magazyn;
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
// otherwise nginx over the store, both releases' source folders, and release 1 published.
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
    }
    bool gotowe() const { return !IsSkipped() && !HasFatalFailure(); }

    DwaWydania w;
};

// The game files of a data folder, without the state files and their temporary copies.
inline std::map<std::string, std::string> plikiGry(const std::string& dane) {
    auto wynik = pliki(dane + "/gra");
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
