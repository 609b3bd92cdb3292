// The release manifest: every file of a release with its digest, length and chunks.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "release/kawalek.h"
#include "release/kawalki_pliku.h"
#include "release/linie.h"

namespace zimbrel {

// The game's executable: its path in every release's manifest and in the game folder.
inline constexpr std::string_view programGry = "ZimbrelGra.app/Contents/MacOS/zimbrel-gra";

// A value record: digest and length of the whole file, and its chunks in file order.
struct Plik {
    Skrot sha;
    std::int64_t ile = 0;
    Kawalki kawalki;

    friend bool operator==(const Plik&, const Plik&) = default;
};

// Path (relative to the game folder) to file. Kept sorted so the engine walks it in path order.
using Spis = std::map<std::string, Plik, std::less<>>;

// Reads a manifest text in one pass; nothing on any violation, with no partial result. Beyond
// each path's own rule, no two paths may be equal ignoring ASCII case, and no path may be the
// folder of another.
std::optional<Spis> czytajSpis(std::string_view dane);

// `czytajSpis` for a text given piece by piece (cut anywhere), so the text is never held whole:
// `koniec` gives what `czytajSpis` gives of all pieces joined.
class CzytnikSpisu {
  public:
    // Reads the lines `kawalek` completes; false once the text is refused (the rest is then
    // skipped).
    bool dodaj(std::string_view kawalek);
    // The manifest, or nothing; call once, after the last piece.
    std::optional<Spis> koniec();

  private:
    bool linia(std::string_view linia);
    bool zamknij();

    DzielnikLinii linie_;
    bool naglowek_ = false;  // "ZBSPIS1" came
    bool zly_ = false;
    Spis spis_;
    std::string sciezka_;  // of the open file; empty while none is open
    Plik plik_;
    std::int64_t suma_ = 0;
};

// The manifest text of `spis`: "ZBSPIS1", then per file in path order a "p" line (digest,
// length, path) and its "k" lines (digest, length, packed length, 0 for a plain chunk), each
// ended by LF. `czytajSpis` reads it back as `spis` when every path and length is one it takes.
std::string tekstSpisu(const Spis& spis);

// 1 to 200 bytes of ASCII letters, digits and "+-./@_"; not starting or ending with "/";
// no ".." and no "//"; no name "." and none ending in ".nowy", and no ".spis" or ".stan" at the
// top (the engine's own names, ASCII case ignored).
bool sciezkaDozwolona(std::string_view sciezka);

// Which part of the rule of `sciezkaDozwolona` a path breaks.
enum class ZlaSciezka {
    zadna,         // none: the path is allowed
    znaki,         // its length, characters, "..", "//", or a leading or trailing "/"
    nazwaSilnika,  // a name the engine keeps for itself: "." anywhere, ".spis" or ".stan" at the
                   // top
    nowy,          // a name ending in ".nowy", the engine's copies and stand-in folders
};
ZlaSciezka zlaSciezka(std::string_view sciezka);

// `sciezka` as a case-insensitive volume compares it: ASCII letters in lower case. Two paths of
// one manifest may not have the same such form, nor may one's be the folder of another's.
std::string sciezkaBezWielkosci(std::string_view sciezka);

}  // namespace zimbrel
