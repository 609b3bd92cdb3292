// Publishing a game folder as a release in a store folder that any static web server can serve:
// "k/..." chunk objects, the "spis/..." manifest, and last the signed "wydanie-mac.txt".
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "release/wydanie.h"
#include "tools/wydaj/historia.h"
#include "tools/wydaj/klucz.h"
#include "tools/wydaj/magazyn.h"

namespace zimbrel {

// The highest release number: what every client reads exactly, also one that keeps numbers as
// doubles (2^53 - 1).
inline constexpr std::int64_t najwyzszyNumer = (std::int64_t{1} << 53) - 1;

// How far above the store's current number a release may go without --wymus-numer: a larger
// jump is taken for a typo, which would leave every later release below the players' floor.
inline constexpr std::int64_t najwiekszySkok = 1000;

// The zstd level used when none is given.
inline constexpr int poziomDomyslny = 6;

// Progress of one publishing run: files read and plain bytes chunked, packed and stored.
// Counted by many threads at once without a lock; `stan` reads each counter on its own.
class PostepWydania {
  public:
    struct Stan {
        std::int64_t pliki = 0, plikiRazem = 0;
        std::int64_t bajty = 0, bajtyRazem = 0;
    };
    Stan stan() const {
        return {pliki_.load(std::memory_order_relaxed), plikiRazem_.load(std::memory_order_relaxed),
                bajty_.load(std::memory_order_relaxed),
                bajtyRazem_.load(std::memory_order_relaxed)};
    }
    void poczatek(std::int64_t plikiRazem, std::int64_t bajtyRazem) {
        pliki_ = 0;
        bajty_ = 0;
        plikiRazem_ = plikiRazem;
        bajtyRazem_ = bajtyRazem;
    }
    void plik() { pliki_.fetch_add(1, std::memory_order_relaxed); }
    void bajty(std::int64_t n) { bajty_.fetch_add(n, std::memory_order_relaxed); }

  private:
    std::atomic<std::int64_t> pliki_{0}, plikiRazem_{0}, bajty_{0}, bajtyRazem_{0};
};

struct UstawieniaWydania {
    std::string klucz;  // PEM file of the P-256 private key
    // A key rotation: the PEM file of the new key, which the start program must trust instead
    // of `klucz` (see the README); empty otherwise.
    std::string kluczProgramu;
    std::string gra;                  // the game folder
    std::string program;              // the start program's executable, published as one chunk
    std::int64_t numer = 0;           // the release number, at least 1
    std::vector<std::string> adresy;  // base addresses for the descriptor, in order
    int poziom = poziomDomyslny;      // zstd level, 1 to 19 (up to 22 allowed)
    std::string magazyn;              // the store folder, created when missing
    // Publish even when the store already announces this number or a higher one.
    bool wymusNumer = false;
    // Publish even when the store holds a descriptor that this key did not sign.
    bool wymusKlucz = false;
    // Refuse a start program that is not this system's start program (see programStartowy).
    // The command line always checks; tests that stand in a few bytes for it do not.
    bool tylkoProgramStartowy = false;
    // Refuse a game folder without the game's executable as an executable file (sprawdzGre).
    // The command line always checks; tests that publish a few files as a game do not.
    bool tylkoZGra = false;
    // The most bytes the manifest may have: what a client reads (smaller in tests).
    std::int64_t limitSpisu = najdluzszyPlikWydania;
    unsigned watki = 0;               // worker threads; 0: one per core
    PostepWydania* postep = nullptr;  // optional; must outlive the call
    CzekanieNaMagazyn czekanie;       // how to wait when another run holds the store's lock
    // A dry run: every check, and the files cut, but nothing written and no lock taken; the
    // result says what would be new and what a client on the current release would download.
    bool proba = false;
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
    std::int64_t uszkodzone = 0;   // of those, objects the store held damaged, written again
    std::int64_t noweBajty = 0;    // bytes of the objects this run wrote
    std::int64_t poprzedniNumer = 0;       // the number the store announced before, 0 for none
    std::vector<std::string> ostrzezenia;  // what of the game folder players do not get
    // A dry run only: the objects and plain bytes a client on the store's current release
    // would download (all of the release when there is none).
    std::int64_t dlaKlientaObiekty = 0;
    std::int64_t dlaKlientaBajty = 0;
};

// Publishes release `u.numer` of `u.gra` into `u.magazyn`. Everything that can be checked
// beforehand is checked before the first write: the settings, the key, the start program, every
// path of the game folder, and that the number is higher than the one the store announces.
// Then the store's lock is taken (waiting for another publisher to end). Chunks are cut by
// content, packed in parallel with bounded memory, and written unless the store holds them with
// bytes that check out (size, unpacking, digest); a damaged object is written again. Under the
// lock, right before the descriptor is renamed into place, the number is checked once more; the
// descriptor goes into the history and then, last and atomically, into place, so the store never
// announces a release whose objects are missing. On failure `blad` is set and the store's
// descriptor is untouched. Writes nothing to the log.
WynikWydania wydaj(const UstawieniaWydania& u);

// True when `adres` can stand as a base address in a descriptor and a client fetches from it:
// "https://", or "http://" to a local host only (as the network client allows), a host, a valid
// URL, ending in "/", no white space or control character. Else the message says why not.
WynikKroku<> adresDozwolony(const std::string& adres);

// The number the store folder `magazyn` announces now, 0 when it has no descriptor. The message
// when its descriptor is not one `klucz` (read from `plikKlucza`) signed, unless `wymusKlucz`,
// or when it is not lower than `numer` (or more than najwiekszySkok lower), unless `wymusNumer`.
// With `zOpcjami` the message names the option that overrides it.
WynikKroku<std::int64_t> sprawdzNumer(const std::string& magazyn, std::int64_t numer,
                                      const KluczPodpisu& klucz, const std::string& plikKlucza,
                                      bool wymusNumer, bool wymusKlucz, bool zOpcjami = true);

// Signs `w` with `klucz` (read from the file `plikKlucza`), checks that the text reads back as
// `w`, keeps it in the history and writes it, last of all, as the store's descriptor, with the
// folders flushed. The caller holds the store's lock. The text, or the message.
WynikKroku<std::string> ogloszWydanie(Magazyn& magazyn, const Wydanie& w, const KluczPodpisu& klucz,
                                      const std::string& plikKlucza);

}  // namespace zimbrel
