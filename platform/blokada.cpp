#include "platform/blokada.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace zimbrel::platforma {

std::optional<Blokada> Blokada::zajmij(const std::string& sciezka,
                                       const std::function<bool()>& stop) {
    Deskryptor plik(::open(sciezka.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    // A lock file that exists on a read-only volume locks as well.
    if (!plik.otwarty())
        plik = Deskryptor(::open(sciezka.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!plik.otwarty()) return std::nullopt;
    while (::flock(plik.fd(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return std::nullopt;
        if (stop && stop()) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return Blokada(std::move(plik));
}

}  // namespace zimbrel::platforma
