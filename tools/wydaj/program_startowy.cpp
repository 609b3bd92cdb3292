/*
 * Decides from the sections inside an executable whether a file is the start program and which
 * release key it carries. The first check goes from the ELF magic to the property-list section to
 * the bundle identifier, and the first step that fails words the message. The second compares the
 * key section, falling back to a search of the whole file when that section cannot be read.
 */
#include "tools/wydaj/program_startowy.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/sekcje.h"
#include "shared/plik.h"

namespace zimbrel {
namespace {

// The text of the <string> that follows <key>`klucz`</key> in a property list, or nothing.
std::optional<std::string> wartosc(std::string_view plist, std::string_view klucz) {
    // A plain text search, not an XML parser: the first matching key counts, only whitespace may
    // stand before its value, and entities are not decoded.
    std::string k = "<key>" + std::string(klucz) + "</key>";
    auto i = plist.find(k);
    if (i == std::string_view::npos) return std::nullopt;
    i = plist.find_first_not_of(" \t\r\n", i + k.size());
    // Near the end of the text substr gives a shorter piece, which compares unequal instead of
    // reading past the end.
    if (i == std::string_view::npos || plist.substr(i, 8) != "<string>") return std::nullopt;
    auto koniec = plist.find("</string>", i + 8);
    if (koniec == std::string_view::npos) return std::nullopt;
    return std::string(plist.substr(i + 8, koniec - i - 8));
}

// What a file that is not an executable looks like, for the error text.
const char* rodzajDanych(const std::string& dane) {
    if (dane.starts_with("#!")) return "a script";
    // Bytes from 0x80 up pass, so UTF-8 counts as text; with a signed char they would be negative
    // and fail the comparison. An empty file also counts as text.
    bool tekst = std::all_of(dane.begin(), dane.end(), [](unsigned char c) {
        return c >= 0x20 || c == '\n' || c == '\r' || c == '\t';
    });
    return tekst ? "a text file" : "a data file";
}

}  // namespace

WynikKroku<> programStartowy(const std::string& plik, const std::string& dane) {
    const std::string przed = plik + ": not the start program: ";
    // The literal is split because a hex escape takes every hex digit that follows, and the E of
    // ELF is one.
    if (!dane.starts_with("\x7f"
                          "ELF")) {
        return Porazka{przed + "it is " + rodzajDanych(dane) + ", not an executable"};
    }
    auto plist = platforma::sekcjaPliku(plik, ZIMBREL_SEKCJA_PLIST);
    if (!plist) {
        return Porazka{przed + "an executable without the start program's property list (section " +
                       ZIMBREL_SEKCJA_PLIST + "), such as the game or another program"};
    }
    auto id = wartosc(*plist, "CFBundleIdentifier");
    // An empty optional compares unequal to any string, so a property list without the identifier
    // is refused here too.
    if (id != ZIMBREL_IDENTYFIKATOR_PAKIETU) {
        return Porazka{przed + "the executable of the application \"" + id.value_or("") +
                       "\", not the start program's \"" + ZIMBREL_IDENTYFIKATOR_PAKIETU + "\""};
    }
    return {};
}

WynikKroku<> programUfaKluczowi(const std::string& plik, const std::string& nazwa,
                                const std::string& kluczHex, const std::string& plikKlucza) {
    auto ufa = platforma::sekcjaPliku(plik, ZIMBREL_SEKCJA_KLUCZ);
    if (ufa && *ufa == kluczHex) return {};
    // A start program built before the key had a section of its own still holds it as text.
    if (!ufa) {
        // Searched only when there is no section: a section naming another key must not be
        // overruled by the right key's text found elsewhere in the file.
        auto dane = czytajCalyPlik(plik);
        if (dane && dane->find(kluczHex) != std::string::npos) return {};
    }
    const std::string przed = nazwa + ": the start program ";
    const std::string skutek =
        "; players who take this release would refuse every later one. Build the start program "
        "with -DZIMBREL_KLUCZ_WYDANIA=" +
        kluczHex + ", or publish with the key it trusts";
    if (!ufa) {
        return Porazka{przed + "carries no release key (section " + ZIMBREL_SEKCJA_KLUCZ + ")" +
                       skutek};
    }
    return Porazka{przed + "trusts the release key " + ufa->substr(0, 16) + "..., not " +
                   kluczHex.substr(0, 16) + "... of " + plikKlucza + skutek};
}

}  // namespace zimbrel
