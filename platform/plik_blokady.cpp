#include "platform/plik_blokady.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <thread>

#include "shared/plik.h"

namespace zimbrel::platforma {
namespace {

// Takes the exclusive lock of the open folder `folder`, trying for at most 1 s.
bool zajmijNaChwile(int folder) {
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (::flock(folder, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= koniec) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A descriptor of the regular file at `sciezka` opened with `flagi`, else a closed one.
Deskryptor otworzZwykly(const std::string& sciezka, int flagi, mode_t tryb) {
    Deskryptor d(::open(sciezka.c_str(), flagi | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, tryb));
    struct stat st;
    if (d.otwarty() && (::fstat(d.fd(), &st) != 0 || !S_ISREG(st.st_mode))) d.zamknij();
    return d;
}

}  // namespace

PlikBlokady otworzPlikBlokady(const std::string& sciezka, mode_t tryb) {
    PlikBlokady wynik;
    const std::string nad = folderNadrzedny(sciezka);
    // The folder's lock is held only for the look and the replacement: a few system calls. It
    // ends when `folder` closes.
    Deskryptor folder(::open(nad.empty() ? "." : nad.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.otwarty() && zajmijNaChwile(folder.fd())) wynik.zastapiony = usunNieZwykly(sciezka);
    wynik.plik = otworzZwykly(sciezka, O_RDWR | O_CREAT, tryb);
    if (!wynik.plik.otwarty()) wynik.plik = otworzZwykly(sciezka, O_RDONLY, 0);
    return wynik;
}

bool zapiszWlasciciela(int fd) {
    std::string tekst = std::to_string(::getpid()) + "\n";
    return ::ftruncate(fd, 0) == 0 &&
           ::pwrite(fd, tekst.data(), tekst.size(), 0) == static_cast<ssize_t>(tekst.size());
}

std::optional<std::int32_t> czytajWlasciciela(int fd) {
    char tekst[16];
    ssize_t n = ::pread(fd, tekst, sizeof tekst, 0);
    if (n <= 0) return std::nullopt;
    std::int32_t id = 0;
    auto [koniec, blad] = std::from_chars(tekst, tekst + n, id);
    if (blad != std::errc() || id <= 0) return std::nullopt;
    if (koniec != tekst + n && *koniec != '\n') return std::nullopt;
    return id;
}

}  // namespace zimbrel::platforma
