#include "platform/instancja.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <thread>

namespace zimbrel::platforma {
namespace {

// The process id written in the file `fd` (decimal, optionally followed by a line feed).
std::optional<std::int32_t> czytajId(int fd) {
    char tekst[16];
    ssize_t n = ::pread(fd, tekst, sizeof tekst, 0);
    if (n <= 0) return std::nullopt;
    std::int32_t id = 0;
    auto [koniec, blad] = std::from_chars(tekst, tekst + n, id);
    if (blad != std::errc() || id <= 0) return std::nullopt;
    if (koniec != tekst + n && *koniec != '\n') return std::nullopt;
    return id;
}

// Replaces the file's content with this process's id; true when all of it was written.
bool zapiszId(int fd) {
    std::string tekst = std::to_string(::getpid()) + "\n";
    return ::ftruncate(fd, 0) == 0 &&
           ::pwrite(fd, tekst.data(), tekst.size(), 0) == static_cast<ssize_t>(tekst.size());
}

}  // namespace

Instancja::Wynik Instancja::zajmij(const std::string& sciezka, std::chrono::milliseconds czekaj) {
    plik_.zamknij();
    wlasciciel_.reset();
    Deskryptor plik(::open(sciezka.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!plik.otwarty()) return Wynik::bezBlokady;
    const auto koniec = std::chrono::steady_clock::now() + czekaj;
    while (::flock(plik.fd(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return Wynik::bezBlokady;
        if (std::chrono::steady_clock::now() >= koniec) {
            wlasciciel_ = czytajId(plik.fd());
            return Wynik::innaDziala;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The lock is ours even when the id cannot be written: a later start then finds it held
    // but cannot name its holder.
    zapiszId(plik.fd());
    plik_ = std::move(plik);
    return Wynik::nasza;
}

}  // namespace zimbrel::platforma
