// The store folder that a static web server serves: immutable objects and the one descriptor.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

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
    // False on any failure, with `blad` (may be null) naming the file and the reason; the
    // temporary is removed.
    bool zapisz(const std::string& sciezka, std::string_view dane, std::string* blad);

    // Removes the file at the relative path `sciezka`; true when it is gone (also when it never
    // was). The folder is flushed by the next `utrwalFoldery`.
    bool usun(const std::string& sciezka, std::string* blad);

    // Flushes the entries of every folder that `zapisz` put files into since the last call, so
    // that renamed files survive a crash. False with `blad` set on a failure.
    bool utrwalFoldery(std::string* blad);

    const std::string& folder() const { return folder_; }

  private:
    bool utworzFolder(const std::string& sciezka, std::string* blad);

    std::string folder_;
    mutable std::mutex zamek_;
    std::set<std::string> foldery_;  // folders written to, guarded by `zamek_`
};

}  // namespace zimbrel
