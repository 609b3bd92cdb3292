// An exclusive lock on a lock file, held by one process at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shared/deskryptor.h"

namespace zimbrel::platforma {

// How a wait for a lock that another process holds goes.
struct Czekanie {
    std::function<bool()> stop;  // asked every 0.2 s of the wait; true gives up (may be empty)
    // Called once when the wait has lasted `poIlu`, with the process id the lock file names
    // (may be empty).
    std::function<void(std::optional<std::int32_t>)> trwa;
    std::chrono::milliseconds poIlu{2000};
};

// Holds the exclusive lock (flock) of one lock file while it lives; the lock ends with the
// descriptor, also when the process dies. The file names the holder's process id. Move-only.
class Blokada {
  public:
    // Takes the lock of `sciezka`, creating the file (0644) when missing; whatever is not a
    // regular file at the path is replaced by one (see otworzPlikBlokady). Waits while another
    // process holds it, as `czekanie` says. Nothing when `stop` answered true, or no file could
    // be opened or locked.
    static std::optional<Blokada> zajmij(const std::string& sciezka, const Czekanie& czekanie = {});
    static std::optional<Blokada> zajmij(const std::string& sciezka,
                                         const std::function<bool()>& stop) {
        return zajmij(sciezka, Czekanie{stop, {}, {}});
    }

    // True when a link, pipe, device, socket or folder at the path gave way to the lock file.
    bool zastapil() const { return zastapil_; }

  private:
    Blokada(Deskryptor plik, bool zastapil) : plik_(std::move(plik)), zastapil_(zastapil) {}
    Deskryptor plik_;
    bool zastapil_ = false;
};

}  // namespace zimbrel::platforma
