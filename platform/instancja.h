// One start program per data folder: an exclusive lock on a file in it that names its holder.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "shared/deskryptor.h"

namespace zimbrel::platforma {

// This process's claim on a data folder. The lock (flock) ends when it is let go, when the
// object ends, and when the process dies; the file stays and names the last holder.
class Instancja {
  public:
    enum class Wynik {
        nasza,       // this process holds the lock; the file names it
        innaDziala,  // another process held it for the whole wait
        bezBlokady,  // the file could not be opened or locked: no claim either way
    };

    // Takes the lock of `sciezka` (created 0600 when missing, never through a link; whatever is
    // not a regular file there is replaced by one, see otworzPlikBlokady) and writes
    // this process's id into it. Waits up to `czekaj` while another process holds it, asking
    // every 0.1 s. On `innaDziala`, `wlasciciel` is the id the file names, when it names one.
    Wynik zajmij(const std::string& sciezka, std::chrono::milliseconds czekaj);

    // The id of the process named by the lock file when it was last found held.
    std::optional<std::int32_t> wlasciciel() const { return wlasciciel_; }

    // True when the last `zajmij` replaced a link, pipe, device, socket or folder at the path.
    bool zastapil() const { return zastapil_; }

    // True while this process holds the lock.
    bool trzyma() const { return plik_.otwarty(); }

    // Lets the lock go now (a start that comes next may then take it).
    void zwolnij() { plik_.zamknij(); }

  private:
    Deskryptor plik_;
    std::optional<std::int32_t> wlasciciel_;
    bool zastapil_ = false;
};

}  // namespace zimbrel::platforma
