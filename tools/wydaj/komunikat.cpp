#include "tools/wydaj/komunikat.h"

#include <cstring>

namespace zimbrel {
namespace {

// What was being done, as the message says it.
const char* czynnosc(Czynnosc co) {
    switch (co) {
        case Czynnosc::otwarcie:
            return "cannot open";
        case Czynnosc::czytanie:
            return "cannot read";
        case Czynnosc::tworzenie:
            return "cannot create";
        case Czynnosc::zapis:
            return "cannot write";
        case Czynnosc::zmianaNazwy:
            return "cannot rename into place";
        case Czynnosc::podmiana:
            return "cannot swap";
        case Czynnosc::usuniecie:
            return "cannot remove";
        case Czynnosc::tworzenieFolderu:
            return "cannot create the folder";
        case Czynnosc::czytanieFolderu:
            return "cannot read the folder";
        case Czynnosc::utrwalenieFolderu:
            return "cannot flush the folder";
        case Czynnosc::uruchomienie:
            return "cannot start";
        case Czynnosc::brak:
        case Czynnosc::nieZwykly:
        case Czynnosc::zaDuzy:
            break;
    }
    return "cannot use";
}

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
    return plik + czynnosc(b.co) + ": " + std::strerror(b.errnoBledu);
}

}  // namespace zimbrel
