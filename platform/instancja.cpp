#include "platform/instancja.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/plik_blokady.h"

namespace zimbrel::platforma {

Instancja::Wynik Instancja::zajmij(const std::string& sciezka, std::chrono::milliseconds czekaj) {
    plik_.zamknij();
    wlasciciel_.reset();
    PlikBlokady otwarty = otworzPlikBlokady(sciezka, 0600);
    zastapil_ = otwarty.zastapiony;
    Deskryptor plik = std::move(otwarty.plik);
    if (!plik.otwarty()) return Wynik::bezBlokady;
    const auto koniec = std::chrono::steady_clock::now() + czekaj;
    while (::flock(plik.fd(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return Wynik::bezBlokady;
        if (std::chrono::steady_clock::now() >= koniec) {
            wlasciciel_ = czytajWlasciciela(plik.fd());
            return Wynik::innaDziala;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The lock is ours even when the id cannot be written: a later start then finds it held
    // but cannot name its holder.
    zapiszWlasciciela(plik.fd());
    plik_ = std::move(plik);
    return Wynik::nasza;
}

}  // namespace zimbrel::platforma
