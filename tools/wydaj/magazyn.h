// The store folder that a static web server serves: immutable objects and the one descriptor.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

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

    // Removes the file at the relative path `sciezka`; success when it is gone (also when it
    // never was). The folder is flushed by the next `utrwalFoldery`.
    WynikKroku<> usun(const std::string& sciezka);

    // Flushes the entries of every folder that `zapisz` put files into since the last call, so
    // that renamed files survive a crash.
    WynikKroku<> utrwalFoldery();

    const std::string& folder() const { return folder_; }

  private:
    WynikKroku<> utworzFolder(const std::string& sciezka);

    std::string folder_;
    mutable std::mutex zamek_;
    std::set<std::string> foldery_;  // folders written to, guarded by `zamek_`
};

}  // namespace zimbrel
