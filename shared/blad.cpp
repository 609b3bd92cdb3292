#include "shared/blad.h"

#include <cerrno>

namespace zimbrel {
namespace {

// The verb of the log line for what was being done.
const char* czasownik(Czynnosc co) {
    switch (co) {
        case Czynnosc::tworzenie:
        case Czynnosc::tworzenieFolderu:
            return "utworzyć";
        case Czynnosc::podmiana:
            return "podmienić";
        case Czynnosc::zapis:
        case Czynnosc::zmianaNazwy:
        case Czynnosc::utrwalenieFolderu:
            return "zapisać";
        case Czynnosc::otwarcie:
        case Czynnosc::brak:
            return "otworzyć";
        case Czynnosc::nieZwykly:
        case Czynnosc::zaDuzy:
        case Czynnosc::czytanie:
        case Czynnosc::czytanieFolderu:
            return "odczytać";
        case Czynnosc::usuniecie:
            return "usunąć";
        case Czynnosc::uruchomienie:
            return "uruchomić";
    }
    return "użyć";
}

}  // namespace

Blad bladSystemu(Czynnosc co, std::string sciezka) {
    return Blad{co, errno, std::move(sciezka)};
}

std::string tekstBledu(const Blad& b) {
    std::string tekst = std::string("nie można ") + czasownik(b.co);
    if (!b.sciezka.empty()) tekst += " " + b.sciezka;
    return tekst + ", błąd " + std::to_string(b.errnoBledu);
}

std::string tekstUsunietego(const std::string& nazwa) {
    return "usunięto " + nazwa + ", nie był zwykłym plikiem";
}

}  // namespace zimbrel
