#include "start/jedna_instancja.h"

#include <filesystem>
#include <thread>

#include "platform/okna.h"

namespace zimbrel {

using namespace std::chrono_literals;

std::string plikInstancji(const Ustawienia& u) {
    return u.folder + "/.instancja";
}

bool zajmijFolderDanych(const Ustawienia& u, platforma::Instancja& instancja) {
    std::error_code blad;
    std::filesystem::create_directories(u.folder, blad);
    const bool czekaj = u.flaga("--po-wymianie") || u.flaga("--z-gry");
    if (instancja.zajmij(plikInstancji(u), czekaj ? 5s : 0ms) !=
        platforma::Instancja::Wynik::innaDziala) {
        return true;
    }
    // The other instance may not have shown its window yet (a double click): look for it a
    // little while.
    if (auto pid = instancja.wlasciciel()) {
        const auto koniec = std::chrono::steady_clock::now() + 3s;
        while (!platforma::wysunOknaProcesu(*pid) && std::chrono::steady_clock::now() < koniec) {
            std::this_thread::sleep_for(100ms);
        }
    }
    return false;
}

}  // namespace zimbrel
