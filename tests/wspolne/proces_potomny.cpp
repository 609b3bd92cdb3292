/*
 * Starts a program with fork and exec and follows it until it is reaped. The constructor prepares
 * arguments, environment and descriptors, and the child only puts them in place before exec.
 * Afterwards everything goes through `zbierz`, the one place that calls waitpid and records the
 * status and end time; `dziala`, `czekaj`, `wyslij` and `zatrzymaj` build on it. The exit code is
 * known only after one of them has reaped the child.
 */
#include "tests/wspolne/proces_potomny.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <string_view>
#include <thread>

extern char** environ;

namespace zimbrel::testy {

std::vector<std::string> srodowiskoZeZmianami(const std::vector<std::string>& zmiany) {
    std::vector<std::string> wynik;
    for (char** e = environ; *e; ++e) {
        std::string_view zmienna = *e;
        bool zastapiona = std::any_of(zmiany.begin(), zmiany.end(), [&](const std::string& z) {
            // The name is compared together with its '=': a change "PATH=/x" drops "PATH=/bin" but
            // keeps "PATHEXT=1".
            return zmienna.starts_with(z.substr(0, z.find('=') + 1));
        });
        if (!zastapiona) wynik.emplace_back(zmienna);
    }
    wynik.insert(wynik.end(), zmiany.begin(), zmiany.end());
    return wynik;
}

std::vector<std::string> wpisySrodowiska(const std::map<std::string, std::string>& zmienne) {
    std::vector<std::string> wynik;
    wynik.reserve(zmienne.size());
    for (const auto& [nazwa, wartosc] : zmienne) wynik.push_back(nazwa + "=" + wartosc);
    return wynik;
}

namespace {

// The pointers lead into `teksty`, which must outlive them and stay unchanged; exec requires the
// null at the end.
std::vector<char*> wskazniki(std::vector<std::string>& teksty) {
    std::vector<char*> wynik;
    wynik.reserve(teksty.size());
    for (auto& t : teksty) wynik.push_back(t.data());
    wynik.push_back(nullptr);
    return wynik;
}

int otworzDoZapisu(const std::string& sciezka) {
    return ::open(sciezka.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

}  // namespace

ProcesPotomny::ProcesPotomny(const Uruchomienie& u) {
    // Everything the child needs is made before fork: after it, only system calls.
    std::vector<std::string> argumenty = u.argumenty;
    std::vector<std::string> srodowisko = u.srodowisko ? *u.srodowisko : srodowiskoZeZmianami({});
    std::vector<char*> argv = wskazniki(argumenty), envp = wskazniki(srodowisko);
    const int nic = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int wyjscie = otworzDoZapisu(u.wyjscie);
    // The same path is opened once, so both streams share one file offset and do not overwrite
    // each other.
    const int bledy = u.bledy == u.wyjscie ? wyjscie : otworzDoZapisu(u.bledy);
    auto zamknijStrumienie = [&] {
        for (int fd : {nic, wyjscie}) {
            if (fd >= 0) ::close(fd);
        }
        if (bledy >= 0 && bledy != wyjscie) ::close(bledy);
    };
    if (argv.size() < 2 || nic < 0 || wyjscie < 0 || bledy < 0) {
        std::cerr << "ProcesPotomny: cannot start " << (argumenty.empty() ? "" : argumenty[0])
                  << ": no program, or " << u.wyjscie << " or " << u.bledy << " does not open\n";
        zamknijStrumienie();
        return;
    }
    // Descriptor i of the child comes from zrodla[i]; each is first copied above the highest
    // target, so that no copy overwrites a source still to be copied.
    std::vector<int> zrodla = {nic, wyjscie, bledy};
    zrodla.insert(zrodla.end(), u.przekazane.begin(), u.przekazane.end());
    std::vector<int> kopie(zrodla.size(), -1);
    // With two passed descriptors there are five sources, so the targets are 0 to 4 and the copies
    // start at 5.
    const int ponad = static_cast<int>(zrodla.size());
    const rlimit limit{u.limitPlikow, u.limitPlikow};
    const pid_t rodzic = ::getpid();

    const pid_t pid = ::fork();
    if (pid == 0) {
        if (u.sygnalOsierocenia != 0) {
            ::prctl(PR_SET_PDEATHSIG, u.sygnalOsierocenia);
            // If the parent died before prctl, no signal would ever come; a changed parent pid
            // reveals that case.
            if (::getppid() != rodzic) ::_exit(127);
        }
        if (u.wlasnaGrupa) ::setpgid(0, 0);
        // The signal mask survives exec, so it is cleared to let the program receive signals the
        // test process had blocked.
        sigset_t zadne;
        sigemptyset(&zadne);
        ::sigprocmask(SIG_SETMASK, &zadne, nullptr);
        for (std::size_t i = 0; i < zrodla.size(); ++i) {
            kopie[i] = ::fcntl(zrodla[i], F_DUPFD_CLOEXEC, ponad);
            if (kopie[i] < 0) ::_exit(127);
        }
        // dup2 leaves close-on-exec off on the target, so these descriptors pass through exec.
        for (std::size_t i = 0; i < kopie.size(); ++i) {
            if (::dup2(kopie[i], static_cast<int>(i)) < 0) ::_exit(127);
        }
        ::syscall(SYS_close_range, static_cast<unsigned>(ponad), ~0U, 0U);
        // Set only after the copies, which need descriptor numbers that a low limit could forbid.
        if (u.limitPlikow != 0) ::setrlimit(RLIMIT_NOFILE, &limit);
        if (!u.folder.empty() && ::chdir(u.folder.c_str()) != 0) ::_exit(127);
        if (u.szukajWSciezce) {
            ::execvpe(argv[0], argv.data(), envp.data());
        } else {
            ::execve(argv[0], argv.data(), envp.data());
        }
        ::_exit(127);
    }
    zamknijStrumienie();
    if (pid < 0) {
        std::cerr << "ProcesPotomny: fork failed for " << argumenty[0] << "\n";
        return;
    }
    pid_ = pid;
    start_ = koniec_ = std::chrono::steady_clock::now();
    grupa_ = u.wlasnaGrupa;
    if (grupa_) ::setpgid(pid_, pid_);  // also here, so that the group exists for a kill at once
    pidfd_ = Deskryptor(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
}

ProcesPotomny::~ProcesPotomny() {
    zabij();
}

bool ProcesPotomny::zbierz(bool czekajNaKoniec) {
    if (zebrany_) return true;
    int s = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &s, czekajNaKoniec ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    // Once reaped, the pid can be reused, so this flag keeps later calls from waiting on it or
    // signalling it.
    zebrany_ = true;
    koniec_ = std::chrono::steady_clock::now();
    if (r == pid_) status_ = s;  // else another reaper took it: the status is lost
    return true;
}

bool ProcesPotomny::dziala() {
    return uruchomiony() && !zbierz(false);
}

std::optional<int> ProcesPotomny::czekaj(std::chrono::milliseconds limit) {
    if (!uruchomiony()) return std::nullopt;
    const auto koniec = std::chrono::steady_clock::now() + limit;
    while (!zbierz(false)) {
        const auto teraz = std::chrono::steady_clock::now();
        if (teraz >= koniec) return std::nullopt;
        // Rounded up, since 0.4 ms cut to 0 would make poll return at once and the loop spin.
        const auto zostalo = std::chrono::ceil<std::chrono::milliseconds>(koniec - teraz);
        // A pidfd becomes readable when the process ends, so poll wakes at once; without one, the
        // loop checks every 2 ms.
        if (pidfd_.otwarty()) {
            pollfd p{pidfd_.fd(), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<long long>(zostalo.count(), 1000)));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // With the status lost to another reaper this is empty, just as on a timeout.
    return status_;
}

bool ProcesPotomny::wyslij(int sygnal) {
    if (!dziala()) return false;
    ::kill(grupa_ ? -pid_ : pid_, sygnal);
    return true;
}

void ProcesPotomny::zatrzymaj(int sygnal, std::chrono::milliseconds limit) {
    if (!wyslij(sygnal)) return;
    if (sygnal != SIGKILL && czekaj(limit)) return;
    // An empty result from `czekaj` can also mean a lost status, so this check keeps SIGKILL from
    // a pid already reaped.
    if (zbierz(false)) return;
    ::kill(grupa_ ? -pid_ : pid_, SIGKILL);
    zbierz(true);
}

std::optional<int> ProcesPotomny::kod() const {
    if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
}

std::optional<int> ProcesPotomny::kodLubSygnal() const {
    if (status_ && WIFEXITED(*status_)) return WEXITSTATUS(*status_);
    // The convention of shells: SIGKILL, signal 9, gives 137.
    if (status_ && WIFSIGNALED(*status_)) return 128 + WTERMSIG(*status_);
    return std::nullopt;
}

}  // namespace zimbrel::testy
