#include "tools/wydaj/obiekt_magazynu.h"

#include <cerrno>
#include <cstring>

#include "release/kawalek.h"
#include "shared/plik.h"
#include "shared/skrot.h"

namespace zimbrel {

std::optional<std::string> czytajZMagazynu(const std::string& magazyn, const std::string& sciezka,
                                           std::int64_t limit, std::string* blad) {
    BladOdczytu b;
    auto dane = czytajCalyPlik(magazyn + "/" + sciezka, limit, &b);
    if (dane) return dane;
    switch (b.co) {
        case BladOdczytu::otwarcie:
            *blad =
                sciezka + ": " + (b.errnoBledu == ENOENT ? "missing" : std::strerror(b.errnoBledu));
            break;
        case BladOdczytu::nieZwykly:
            *blad = sciezka + ": not a regular file";
            break;
        case BladOdczytu::zaDuzy:
            *blad = sciezka + ": " + std::to_string(b.rozmiar) + " bytes, more than the " +
                    std::to_string(limit) + " a client accepts";
            break;
        case BladOdczytu::czytanie:
            *blad = sciezka + ": cannot read";
            break;
    }
    return std::nullopt;
}

std::optional<std::string> czytajObiekt(const std::string& magazyn, const std::string& sciezka,
                                        std::int64_t ile, std::int64_t spakowane,
                                        const std::string& sha, std::string* blad) {
    std::int64_t rozmiar = spakowane > 0 ? spakowane : ile;
    auto dane = czytajZMagazynu(magazyn, sciezka, rozmiar, blad);
    if (!dane) return std::nullopt;
    if (static_cast<std::int64_t>(dane->size()) != rozmiar) {
        *blad = sciezka + ": " + std::to_string(dane->size()) + " bytes, the release says " +
                std::to_string(rozmiar);
        return std::nullopt;
    }
    if (spakowane > 0) {
        dane = rozpakuj(*dane, ile);
        if (!dane) {
            *blad = sciezka + ": does not unpack to " + std::to_string(ile) + " bytes";
            return std::nullopt;
        }
    }
    if (skrotDanych(std::string_view(*dane)) != sha) {
        *blad = sciezka + ": its content's SHA-256 is not " + sha;
        return std::nullopt;
    }
    return dane;
}

}  // namespace zimbrel
