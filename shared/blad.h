// A failure of a system call on a file or a program: what was being done, errno and the path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zimbrel {

// What was being done when a failure happened.
enum class Czynnosc : std::uint8_t {
    otwarcie,           // opening a file to read it
    brak,               // the file is not there (a store's missing object)
    nieZwykly,          // the path is no regular file
    zaDuzy,             // the file holds more bytes than allowed
    czytanie,           // reading (errno 0: the file shrank while read)
    tworzenie,          // creating a file
    zapis,              // writing, sizing or flushing a file
    zmianaNazwy,        // moving a written file into place
    podmiana,           // moving a rebuilt file over the old one
    usuniecie,          // removing a file
    tworzenieFolderu,   // creating a folder
    czytanieFolderu,    // listing a folder
    utrwalenieFolderu,  // flushing a folder's entries
    uruchomienie,       // starting a program
};

// How many kinds of Czynnosc there are: the size of a table indexed by them.
inline constexpr std::size_t kCzynnosci = static_cast<std::size_t>(Czynnosc::uruchomienie) + 1;

// One failure. `sciezka` may be empty where the caller knows the file.
struct Blad {
    Czynnosc co = Czynnosc::otwarcie;
    int errnoBledu = 0;
    std::string sciezka = {};
    std::int64_t rozmiar = 0;  // zaDuzy: the file's size
    std::int64_t limit = 0;    // zaDuzy: the most allowed
};

// The failure of `co` on `sciezka` with the current errno.
Blad bladSystemu(Czynnosc co, std::string sciezka = {});

// The log line of a failed write, creation or swap: "nie można " + verb + (" " + path when
// there is one) + ", błąd " + errno in decimal, the verb being "utworzyć" for a creation,
// "podmienić" for a swap, "zapisać" for a write or a move into place, "otworzyć", "odczytać",
// "usunąć" or "uruchomić" for the others.
std::string tekstBledu(const Blad& b);

// The log line for an entry at a state or lock path that was no regular file and was removed so
// that a regular file can take its place: "usunięto " + name + ", nie był zwykłym plikiem".
std::string tekstUsunietego(const std::string& nazwa);

}  // namespace zimbrel
