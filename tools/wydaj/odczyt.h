// Reading a whole small file of the publishing side, with the reason when it cannot be read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zimbrel {

// Why `czytajCaly` gave nothing.
struct BladOdczytu {
    enum Co { otwarcie, nieZwykly, zaDuzy, czytanie } co = otwarcie;
    int errnoBledu = 0;        // for otwarcie and czytanie; 0 when the file shrank while read
    std::int64_t rozmiar = 0;  // for zaDuzy
};

// The whole content of the regular file `plik` when it holds at most `limit` bytes; nothing
// with `blad` (not null) set otherwise.
std::optional<std::string> czytajCaly(const std::string& plik, std::int64_t limit,
                                      BladOdczytu* blad);

}  // namespace zimbrel
