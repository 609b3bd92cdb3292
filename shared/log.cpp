#include "shared/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "shared/zamek.h"

namespace zimbrel {
namespace {

constexpr off_t najwiekszyLog = 300000;

// The writer's one lock and the path it guards.
struct Dziennik {
    Zamek zamek;
    std::string sciezka STRZEZONE(zamek);
};

Dziennik& dziennik() {
    static Dziennik d;
    return d;
}

// "yyyy-MM-dd HH:mm:ss" of the current time in the machine's time zone.
std::string znacznikCzasu() {
    std::time_t teraz = std::time(nullptr);
    std::tm czas{};
    localtime_r(&teraz, &czas);
    char bufor[32];
    std::size_t n = std::strftime(bufor, sizeof bufor, "%Y-%m-%d %H:%M:%S", &czas);
    return std::string(bufor, n);
}

// Writes all of `dane` to `fd`; false on a failed write.
bool zapiszCale(int fd, const std::string& dane) {
    std::size_t zapisane = 0;
    while (zapisane < dane.size()) {
        ssize_t n = ::write(fd, dane.data() + zapisane, dane.size() - zapisane);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        zapisane += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

void ustawSciezkeLogu(std::string sciezka) {
    Trzymaj blokada(dziennik().zamek);
    dziennik().sciezka = std::move(sciezka);
}

std::string sciezkaLogu() {
    Trzymaj blokada(dziennik().zamek);
    return dziennik().sciezka;
}

void loguj(std::string_view tekst) {
    Dziennik& d = dziennik();
    Trzymaj blokada(d.zamek);
    if (d.sciezka.empty()) return;

    struct stat st {};
    if (::stat(d.sciezka.c_str(), &st) == 0 && st.st_size > najwiekszyLog) {
        ::unlink(d.sciezka.c_str());
    }

    std::string wiersz = znacznikCzasu();
    wiersz += "  ";
    wiersz += tekst;
    wiersz += '\n';

    // Never blocking: a pipe or a device at the path takes no line instead of holding every
    // thread that logs.
    int fd = ::open(d.sciezka.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fd = ::open(d.sciezka.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
    }
    if (fd < 0) return;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) zapiszCale(fd, wiersz);
    ::close(fd);
}

}  // namespace zimbrel
