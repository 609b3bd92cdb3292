#include "shared/blad.h"

#include <array>
#include <cerrno>

namespace zimbrel {
namespace {

// The verb of the log line for each Czynnosc, in its order.
constexpr std::array<const char*, kCzynnosci> kCzasowniki = {
    "otworzyć",   // otwarcie
    "otworzyć",   // brak
    "odczytać",   // nieZwykly
    "odczytać",   // zaDuzy
    "odczytać",   // czytanie
    "utworzyć",   // tworzenie
    "zapisać",    // zapis
    "zapisać",    // zmianaNazwy
    "podmienić",  // podmiana
    "usunąć",     // usuniecie
    "utworzyć",   // tworzenieFolderu
    "odczytać",   // czytanieFolderu
    "zapisać",    // utrwalenieFolderu
    "uruchomić",  // uruchomienie
};

}  // namespace

Blad bladSystemu(Czynnosc co, std::string sciezka) {
    return Blad{co, errno, std::move(sciezka)};
}

std::string tekstBledu(const Blad& b) {
    std::string tekst = std::string("nie można ") + kCzasowniki[static_cast<std::size_t>(b.co)];
    if (!b.sciezka.empty()) tekst += " " + b.sciezka;
    return tekst + ", błąd " + std::to_string(b.errnoBledu);
}

std::string tekstUsunietego(const std::string& nazwa) {
    return "usunięto " + nazwa + ", nie był zwykłym plikiem";
}

}  // namespace zimbrel
