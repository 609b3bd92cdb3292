/*
 * Polls a non-blocking flock until it is granted, fails or is given up, then records the holder
 * and moves the locked descriptor into the result.
 */
#include "platform/blokada.h"

#include <sys/file.h>

#include <cerrno>
#include <thread>

#include "platform/plik_blokady.h"

namespace zimbrel::platforma {

std::optional<Blokada> Blokada::zajmij(const std::string& sciezka, const Czekanie& czekanie) {
    PlikBlokady p = otworzPlikBlokady(sciezka, 0644);
    if (!p.plik.otwarty()) return std::nullopt;
    const auto poczatek = std::chrono::steady_clock::now();
    bool powiedziane = false;
    while (::flock(p.plik.fd(), LOCK_EX | LOCK_NB) != 0) {
        // An interrupted call counts as a busy lock: `stop` is asked and the sleep follows.
        if (errno != EWOULDBLOCK && errno != EINTR) return std::nullopt;
        if (czekanie.stop && czekanie.stop()) return std::nullopt;
        // With `poIlu` at 300 ms and tries near 0, 200 and 400 ms, the third reports.
        if (!powiedziane && czekanie.trwa &&
            std::chrono::steady_clock::now() - poczatek >= czekanie.poIlu) {
            powiedziane = true;
            czekanie.trwa(czytajWlasciciela(p.plik.fd()));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // The lock holds even when its file cannot name the holder (a read-only volume).
    zapiszWlasciciela(p.plik.fd());
    return Blokada(std::move(p.plik), p.zastapiony);
}

}  // namespace zimbrel::platforma
