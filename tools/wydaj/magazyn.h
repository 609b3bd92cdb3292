// The store folder that a static web server serves: immutable objects and the one descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/wydaj/komunikat.h"

namespace zimbrel {

// Writes files below one folder so that a reader never sees a half-written one.
class Magazyn {
  public:
    // `folder` is the store's root; it is created (with its parents) by the first write.
    explicit Magazyn(std::string folder);

    // The size of the regular file at the relative path `sciezka`, or nothing when there is none.
    std::optional<std::int64_t> rozmiar(const std::string& sciezka) const;

    // Writes `dane` as the file at the relative path `sciezka` with `zapiszAtomowo`, mode 0644.
    // Missing folders are made (0755).
    // On a failure the message names the file and the reason; the temporary is removed.
    WynikKroku<> zapisz(const std::string& sciezka, std::string_view dane);

    // Writes `dane` like `zapisz`, but into a temporary file that goes into place with the batch it
    // joins: once the batch holds `najwiecejWPartii` files or `najwiecejBajtowWPartii` bytes, or at
    // `dokonczPartie`, the store's file system is flushed once for the whole batch (each file on
    // its own when that fails) and then every file is renamed into place. No name shows incomplete
    // content, and no thread waits for the disk once per file. Called from several threads.
    WynikKroku<> zapiszWPartii(const std::string& sciezka, std::string_view dane);

    // Puts every file of the open batch into place, as above; on a failure the message, and the
    // batch's files not yet in place are removed.
    WynikKroku<> dokonczPartie();

    // Removes the temporary files of the open batch, after a failure elsewhere.
    void porzucPartie();

    // Removes the file at the relative path `sciezka`; success when it is gone (also when it
    // never was). The folder is flushed by the next `utrwalFoldery`.
    WynikKroku<> usun(const std::string& sciezka);

    // Flushes the entries of every folder that `zapisz` put files into since the last call, so
    // that renamed files survive a crash.
    WynikKroku<> utrwalFoldery();

    const std::string& folder() const { return folder_; }

    // A batch is put into place at this many files or bytes.
    static constexpr std::size_t najwiecejWPartii = 4096;
    static constexpr std::int64_t najwiecejBajtowWPartii = std::int64_t{256} << 20;

  private:
    // A file of the open batch: where it was written, where it goes.
    struct Oczekujacy {
        std::string tymczasowy, cel;
    };

    WynikKroku<> utworzFolder(const std::string& sciezka);
    WynikKroku<> umiescPartie(const std::vector<Oczekujacy>& partia);

    std::string folder_;
    mutable std::mutex zamek_;
    // Guarded by `zamek_`: the folders written to, the folders known to exist, the open batch.
    std::set<std::string> foldery_;
    std::set<std::string> istniejace_;
    std::vector<Oczekujacy> partia_;
    std::int64_t bajtyPartii_ = 0;
};

}  // namespace zimbrel
