// Publishing a game folder as a release in a store folder that any static web server can serve:
// "k/..." chunk objects, the "spis/..." manifest, and last the signed "wydanie-mac.txt".
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "release/wydanie.h"

namespace zimbrel {

// The zstd level used when none is given.
inline constexpr int poziomDomyslny = 6;

// Progress of one publishing run: files read and plain bytes chunked, packed and stored.
class PostepWydania {
  public:
    struct Stan {
        std::int64_t pliki = 0, plikiRazem = 0;
        std::int64_t bajty = 0, bajtyRazem = 0;
    };
    Stan stan() const {
        std::lock_guard blokada(z_);
        return s_;
    }
    void poczatek(std::int64_t plikiRazem, std::int64_t bajtyRazem) {
        std::lock_guard blokada(z_);
        s_ = {0, plikiRazem, 0, bajtyRazem};
    }
    void plik() {
        std::lock_guard blokada(z_);
        ++s_.pliki;
    }
    void bajty(std::int64_t n) {
        std::lock_guard blokada(z_);
        s_.bajty += n;
    }

  private:
    mutable std::mutex z_;
    Stan s_;
};

struct UstawieniaWydania {
    std::string klucz;                // PEM file of the P-256 private key
    std::string gra;                  // the game folder
    std::string program;              // the start program's executable, published as one chunk
    std::int64_t numer = 0;           // the release number, at least 1
    std::vector<std::string> adresy;  // base addresses for the descriptor, in order
    int poziom = poziomDomyslny;      // zstd level, 1 to 19 (up to 22 allowed)
    std::string magazyn;              // the store folder, created when missing
    // Publish even when the store already announces this number or a higher one, or holds a
    // descriptor that this key did not sign.
    bool wymusNumer = false;
    unsigned watki = 0;               // worker threads; 0: one per core
    PostepWydania* postep = nullptr;  // optional; must outlive the call
};

struct WynikWydania {
    std::string blad;  // empty when the release is published; else the file and the reason
    bool ok() const { return blad.empty(); }

    Wydanie wydanie;               // the published descriptor's fields
    std::string tekstWydania;      // the published descriptor's text
    std::int64_t pliki = 0;        // game files in the manifest
    std::int64_t bajty = 0;        // their plain bytes
    std::int64_t kawalki = 0;      // chunk lines in the manifest
    std::int64_t obiekty = 0;      // distinct objects the release needs (chunks, program, manifest)
    std::int64_t noweObiekty = 0;  // objects this run wrote; the rest were already in the store
    std::int64_t noweBajty = 0;    // bytes of the objects this run wrote
    std::int64_t poprzedniNumer = 0;  // the number the store announced before, 0 for none
};

// Publishes release `u.numer` of `u.gra` into `u.magazyn`. Everything that can be checked
// beforehand is checked before the first write: the settings, the key, the start program, every
// path of the game folder, and that the number is higher than the one the store announces.
// Chunks are cut by content, packed in parallel with bounded memory, and written only when the
// store lacks them (temporary name, flushed, renamed). The descriptor is written last and
// atomically, so the store never announces a release whose objects are missing. On failure
// `blad` is set and the store's descriptor is untouched. Writes nothing to the log.
WynikWydania wydaj(const UstawieniaWydania& u);

// True when `adres` can stand as a base address in a descriptor: "https://" or "http://", a host,
// ending in "/", no white space or control character. `blad` (may be null) says why not.
bool adresDozwolony(const std::string& adres, std::string* blad);

}  // namespace zimbrel
