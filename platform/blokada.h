// An exclusive lock on a lock file, held by one process at a time.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shared/deskryptor.h"

namespace zimbrel::platforma {

// Holds the exclusive lock (flock) of one lock file while it lives; the lock ends with the
// descriptor, also when the process dies. Move-only.
class Blokada {
  public:
    // Takes the lock of `sciezka`, creating the file (0644) when missing. Waits while another
    // process holds it, asking `stop` every 0.2 s. Nothing when `stop` answered true, or the
    // file could not be opened or locked.
    static std::optional<Blokada> zajmij(const std::string& sciezka,
                                         const std::function<bool()>& stop);

  private:
    explicit Blokada(Deskryptor plik) : plik_(std::move(plik)) {}
    Deskryptor plik_;
};

}  // namespace zimbrel::platforma
