#include "tools/wydaj/komunikat.h"

#include <array>
#include <cstring>

namespace zimbrel {
namespace {

// What was being done, as the message says it, for each Czynnosc in its order; empty where the
// message says it without the system's text.
constexpr std::array<const char*, kCzynnosci> kCzynnosciOpis = {
    "cannot open",               // otwarcie
    "",                          // brak
    "",                          // nieZwykly
    "",                          // zaDuzy
    "cannot read",               // czytanie
    "cannot create",             // tworzenie
    "cannot write",              // zapis
    "cannot rename into place",  // zmianaNazwy
    "cannot swap",               // podmiana
    "cannot remove",             // usuniecie
    "cannot create the folder",  // tworzenieFolderu
    "cannot read the folder",    // czytanieFolderu
    "cannot flush the folder",   // utrwalenieFolderu
    "cannot start",              // uruchomienie
};

}  // namespace

std::string opisBledu(const Blad& b) {
    const std::string plik = b.sciezka + ": ";
    switch (b.co) {
        case Czynnosc::brak:
            return plik + "missing";
        case Czynnosc::nieZwykly:
            return plik + "not a regular file";
        case Czynnosc::zaDuzy:
            return plik + std::to_string(b.rozmiar) + " bytes, more than the " +
                   std::to_string(b.limit) + " allowed";
        case Czynnosc::czytanie:
            if (b.errnoBledu == 0) return plik + "cannot read: file shrank";
            break;
        default:
            break;
    }
    return plik + kCzynnosciOpis[static_cast<std::size_t>(b.co)] + ": " +
           std::strerror(b.errnoBledu);
}

}  // namespace zimbrel
