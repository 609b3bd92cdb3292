/*
 * Turns raw reads of a store into verified plain bytes. A reader function fetches one file by its
 * relative path; the object check built on it compares the stored size, unpacks if needed and
 * compares the SHA-256, in that order. The folder variant runs the same check with a reader bound
 * to that folder.
 */
#include "tools/wydaj/obiekt_magazynu.h"

#include <cerrno>

#include "release/kawalek.h"
#include "shared/plik.h"
#include "shared/skrot.h"

namespace zimbrel {

WynikKroku<std::string> czytajZMagazynu(const std::string& magazyn, const std::string& sciezka,
                                        std::int64_t limit) {
    auto dane = czytajCalyPlik(magazyn + "/" + sciezka, limit);
    if (dane) return std::move(*dane);
    Blad b = dane.blad();
    // Replaces the full path, so messages name the file as the store knows it and not by the local
    // folder.
    b.sciezka = sciezka;
    // Only ENOENT from the open itself counts as missing; a permission error, for example, keeps
    // its own reason.
    if (b.co == Czynnosc::otwarcie && b.errnoBledu == ENOENT) b.co = Czynnosc::brak;
    return porazka(b);
}

CzytnikMagazynu czytnikFolderu(const std::string& magazyn) {
    // Captures the folder by value, since the returned reader may outlive the caller's string.
    return [magazyn](const std::string& sciezka, std::int64_t limit) {
        return czytajZMagazynu(magazyn, sciezka, limit);
    };
}

WynikKroku<std::string> czytajObiekt(const std::string& magazyn, const std::string& sciezka,
                                     std::int64_t ile, std::int64_t spakowane,
                                     const std::string& sha) {
    return czytajObiekt(czytnikFolderu(magazyn), sciezka, ile, spakowane, sha);
}

WynikKroku<std::string> czytajObiekt(const CzytnikMagazynu& czytnik, const std::string& sciezka,
                                     std::int64_t ile, std::int64_t spakowane,
                                     const std::string& sha) {
    // With `ile` 1000 and `spakowane` 300 the file must hold 300 bytes and unpack to 1000; with
    // `spakowane` 0 it is stored plain and must hold 1000.
    std::int64_t rozmiar = spakowane > 0 ? spakowane : ile;
    auto dane = czytnik(sciezka, rozmiar);
    if (!dane) return dane;
    // The limit given to the reader only bounds the size from above; a file that is too short is
    // caught here.
    if (static_cast<std::int64_t>(dane->size()) != rozmiar) {
        return Porazka{sciezka + ": " + std::to_string(dane->size()) + " bytes, the release says " +
                       std::to_string(rozmiar)};
    }
    if (spakowane > 0) {
        auto plain = rozpakuj(*dane, ile);
        if (!plain) {
            return Porazka{sciezka + ": does not unpack to " + std::to_string(ile) + " bytes"};
        }
        *dane = std::move(*plain);
    }
    if (skrotDanych(std::string_view(*dane)) != sha) {
        return Porazka{sciezka + ": its content's SHA-256 is not " + sha};
    }
    return dane;
}

}  // namespace zimbrel
