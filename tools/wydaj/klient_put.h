// Writing files to an HTTP(S) origin that accepts PUT (WebDAV), one request at a time.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/zwalniacz.h"
#include "tools/wydaj/komunikat.h"
#include "tools/wydaj/obiekt_magazynu.h"

namespace zimbrel {

// One connection to the origin at the base address `adres` (ending in "/"), reused for every
// request. `plikCA`, when not empty, is the only authority trusted for its certificate.
class KlientPut {
  public:
    KlientPut(std::string adres, std::string plikCA);

    // The length the origin gives for `sciezka` (relative), asked with HEAD; nothing when it has
    // no such file or does not say.
    std::optional<std::int64_t> rozmiar(const std::string& sciezka);

    // Sends `dane` as the file `sciezka` with one PUT: the origin makes it appear whole. The
    // message names the address and the status or the transfer's error otherwise.
    WynikKroku<> wyslij(const std::string& sciezka, std::string_view dane);

    // GETs `sciezka` whole, at most `limit` bytes; the message when it is not served.
    WynikKroku<std::string> pobierz(const std::string& sciezka, std::int64_t limit);

  private:
    // Resets the handle for a request to `sciezka`.
    void przygotuj(const std::string& sciezka);
    // Performs the prepared request; the status, or the message of a transfer error.
    WynikKroku<long> wykonaj(const std::string& sciezka);

    std::string adres_, plikCA_;
    Uchwyt<CURL, curl_easy_cleanup> curl_;
    char bladCurl_[CURL_ERROR_SIZE] = {};
};

// A reader of the store that the origin at `adres` serves, over as many connections as threads
// read at once.
CzytnikMagazynu czytnikSerwera(const std::string& adres, const std::string& plikCA);

}  // namespace zimbrel
