// SHA-256 digests as 64 lowercase hexadecimal characters; the empty text means no digest.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/zatrzymanie.h"
#include "shared/zwalniacz.h"

namespace zimbrel {

// The digest text of `dane`; empty when OpenSSL fails.
std::string skrotDanych(std::span<const unsigned char> dane);
std::string skrotDanych(std::string_view dane);

// The digest text of the file at `sciezka`, read in 1 MiB blocks (each in 64 KiB pieces) in
// constant memory.
// Empty when the file does not open, or when `stop` is given and its flag is raised before the
// first block or after any block. A read error ends the loop: the result is then the digest
// of the bytes read before it.
std::string skrotPliku(const std::string& sciezka, const Zatrzymanie* stop = nullptr);

// The digest of bytes given piece by piece: `koniec` gives the same text as `skrotDanych` of
// all pieces joined, or the empty text when OpenSSL failed at any step. Call `koniec` once.
class SkrotStrumienia {
  public:
    SkrotStrumienia();

    // False when OpenSSL could not start the digest: `koniec` will give the empty text.
    bool dziala() const { return ok_; }

    // Adds the next piece; false (and every later call fails) when OpenSSL fails.
    bool dodaj(std::string_view dane);
    bool dodaj(std::span<const unsigned char> dane);

    // The digest text of every piece added, or empty.
    std::string koniec();

  private:
    Uchwyt<EVP_MD_CTX, EVP_MD_CTX_free> k_;
    bool ok_ = false;
};

// Adds the `ile` bytes at `miejsce` of the open file `uchwyt` to `s`, read in pieces of at most
// 256 KiB into `bufor` (grown as needed, kept for the next call); false when a read fails or ends
// early, the digest fails, or `stop` (when given) is raised between pieces.
bool dodajZakres(SkrotStrumienia& s, int uchwyt, std::int64_t miejsce, std::int64_t ile,
                 std::vector<unsigned char>& bufor, const Zatrzymanie* stop = nullptr);

}  // namespace zimbrel
