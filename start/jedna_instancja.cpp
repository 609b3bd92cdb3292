/*
 * Decides whether this start may use the data folder, by claiming the lock file in it. When
 * another instance holds the lock, its process number is used to bring its windows forward, and
 * the caller is told to end.
 */
#include "start/jedna_instancja.h"

#include <filesystem>
#include <thread>

#include "platform/okna.h"
#include "shared/blad.h"
#include "shared/log.h"

namespace zimbrel {

using namespace std::chrono_literals;

std::string plikInstancji(const Ustawienia& u) {
    return u.folder + "/.instancja";
}

bool zajmijFolderDanych(const Ustawienia& u, platforma::Instancja& instancja) {
    std::error_code blad;
    std::filesystem::create_directories(u.folder, blad);
    const bool czekaj = u.flaga("--po-wymianie") || u.flaga("--z-gry");
    // With no wait the lock is tried for 0 ms, so a plain second start goes straight on to showing
    // the first one's window.
    const auto wynik = instancja.zajmij(plikInstancji(u), czekaj ? 5s : 0ms);
    if (instancja.zastapil()) loguj(tekstUsunietego(".instancja"));
    // Only a lock held by another instance stops this start; each other outcome, a failure to lock
    // included, lets it go on.
    if (wynik != platforma::Instancja::Wynik::innaDziala) return true;
    const auto pid = instancja.wlasciciel();
    const std::string kto = pid ? "proces " + std::to_string(*pid) : "inny proces";
    loguj("program startowy już działa (" + kto + "), pokazuję jego okno");
    // The other instance may not have shown its window yet (a double click): look for it a
    // little while.
    bool pokazane = false;
    if (pid) {
        const auto koniec = std::chrono::steady_clock::now() + 3s;
        // The windows are tried before the clock is read, so there is at least one attempt; with a
        // pause of 100 ms, about 30 fit into the 3 seconds.
        while (!(pokazane = platforma::wysunOknaProcesu(*pid)) &&
               std::chrono::steady_clock::now() < koniec) {
            std::this_thread::sleep_for(100ms);
        }
    }
    if (!pokazane) loguj(kto + " nie odpowiada: jego okna nie da się pokazać");
    return false;
}

}  // namespace zimbrel
