#include "platform/nowa_instancja.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/proces.h"
#include "shared/deskryptor.h"

namespace zimbrel::platforma {
namespace {

// `fd` moved to a number of 3 or more, so that placing the standard streams cannot overwrite
// it (the process may have been started with some of them closed). Close-on-exec.
Deskryptor ponadStandardowe(int fd) {
    if (fd < 0 || fd > 2) return Deskryptor(fd);
    int nowy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return Deskryptor(nowy);
}

// In a child: reports `blad` through the pipe and ends at once. Async-signal-safe.
[[noreturn]] void porzuc(int pisz, int blad) {
    ssize_t zapisane = ::write(pisz, &blad, sizeof blad);
    (void)zapisane;
    ::_exit(127);
}

// Everything the child needs, prepared before the fork: after it, only async-signal-safe calls.
struct Przygotowanie {
    std::vector<std::string> teksty;  // argv entries, then "NAME=value" entries
    std::vector<char*> argv;
    std::vector<char*> envp;
    int limitDeskryptorow = 1024;
};

Przygotowanie przygotuj(const std::string& program, const std::vector<std::string>& argumenty,
                        const std::map<std::string, std::string>& zmienne) {
    Przygotowanie p;
    auto srodowisko = srodowiskoNowegoProgramu(zmienne);
    p.teksty.reserve(1 + argumenty.size() + srodowisko.size());
    p.teksty.push_back(program);
    p.teksty.insert(p.teksty.end(), argumenty.begin(), argumenty.end());
    for (const auto& [nazwa, wartosc] : srodowisko) p.teksty.push_back(nazwa + "=" + wartosc);
    std::size_t ileArg = 1 + argumenty.size();
    for (std::size_t i = 0; i < p.teksty.size(); ++i) {
        (i < ileArg ? p.argv : p.envp).push_back(p.teksty[i].data());
    }
    p.argv.push_back(nullptr);
    p.envp.push_back(nullptr);
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        p.limitDeskryptorow = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 65536));
    }
    return p;
}

// The grandchild: becomes the new program or reports why it could not.
[[noreturn]] void wnuk(const Przygotowanie& p, int pustka, int pisz) {
    if (::setsid() < 0) porzuc(pisz, errno);
    struct sigaction domyslna {};
    domyslna.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) {
        if (s != SIGKILL && s != SIGSTOP) ::sigaction(s, &domyslna, nullptr);
    }
    sigset_t pusty;
    ::sigemptyset(&pusty);
    ::sigprocmask(SIG_SETMASK, &pusty, nullptr);
    for (int s = 0; s < 3; ++s) {
        if (::dup2(pustka, s) < 0) porzuc(pisz, errno);
    }
    // Nothing else this process holds goes on to the program.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < p.limitDeskryptorow; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::execve(p.argv[0], p.argv.data(), p.envp.data());
    porzuc(pisz, errno);
}

// The failure to start `program` with the errno `kod`.
Otwarcie blad(const std::string& program, int kod) {
    return Blad{Czynnosc::uruchomienie, kod, program};
}

}  // namespace

std::map<std::string, std::string> srodowiskoNowegoProgramu(
    const std::map<std::string, std::string>& zmienne) {
    std::map<std::string, std::string> wynik = srodowiskoProcesu();
    std::erase_if(wynik, [](const auto& wpis) { return wpis.first.starts_with("ZIMBREL_"); });
    for (const auto& [nazwa, wartosc] : zmienne) wynik[nazwa] = wartosc;
    return wynik;
}

Otwarcie otworzNowaInstancje(const std::string& program, const std::vector<std::string>& argumenty,
                             const std::map<std::string, std::string>& zmienne) {
    for (const auto& [nazwa, wartosc] : zmienne) {
        if (nazwa.empty() || nazwa.find('=') != std::string::npos ||
            nazwa.find('\0') != std::string::npos) {
            return blad(program, EINVAL);
        }
    }
    Przygotowanie p = przygotuj(program, argumenty, zmienne);
    Deskryptor pustka = ponadStandardowe(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (pustka.fd() < 0) return blad(program, errno);
    int rury[2];
    if (::pipe2(rury, O_CLOEXEC) != 0) return blad(program, errno);
    Deskryptor czytaj = ponadStandardowe(rury[0]);
    Deskryptor pisz = ponadStandardowe(rury[1]);
    if (czytaj.fd() < 0 || pisz.fd() < 0) return blad(program, EMFILE);

    // Two forks: the middle process ends at once, so the program is reparented away from us
    // and its end never leaves a zombie here.
    pid_t srodkowy = ::fork();
    if (srodkowy < 0) return blad(program, errno);
    if (srodkowy == 0) {
        // Another thread may have held a lock at the fork: only the async-signal-safe _Fork.
        pid_t w = ::_Fork();
        if (w < 0) porzuc(pisz.fd(), errno);
        if (w == 0) wnuk(p, pustka.fd(), pisz.fd());
        ::_exit(0);
    }
    pisz.zamknij();
    int status = 0;
    pid_t zebrany;
    while ((zebrany = ::waitpid(srodkowy, &status, 0)) < 0 && errno == EINTR) {
    }
    // Someone else may reap children of this process; then only the pipe tells.
    bool srodkowyDobrze = zebrany < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The pipe closes without data when the program's image is loaded (close-on-exec).
    int kod = 0;
    ssize_t n;
    while ((n = ::read(czytaj.fd(), &kod, sizeof kod)) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof kod)) return blad(program, kod);
    if (n != 0) return blad(program, EIO);
    if (!srodkowyDobrze) return blad(program, ECHILD);
    return {};
}

}  // namespace zimbrel::platforma
