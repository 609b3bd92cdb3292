// The publisher's P-256 signing key: creating it, reading it, signing descriptors with it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "release/wydanie.h"
#include "tools/wydaj/komunikat.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace zimbrel {

// A P-256 private key held in memory.
class KluczPodpisu {
  public:
    // The raw public half, X then Y (what the start program is built with).
    const KluczWydania& publiczny() const { return publiczny_; }

    // The public half as 128 lowercase hexadecimal characters (the ZIMBREL_KLUCZ_WYDANIA setting).
    std::string publicznyHex() const;

    // An ECDSA P-256 / SHA-256 signature of `wiadomosc` as 128 lowercase hexadecimal characters,
    // r then s, 32 bytes each, big-endian; empty when OpenSSL fails.
    std::string podpisz(std::string_view wiadomosc) const;

    // Reads a PEM private key (PKCS#8 or SEC1, as `openssl genpkey` writes it) from the file
    // `plik`, or from standard input when it is "-" (read whole, once). Nothing when the
    // file cannot be read, holds no private key, or holds a key other than P-256; the message
    // then says which, naming the file.
    static WynikKroku<KluczPodpisu> wczytaj(const std::string& plik);

    // Makes a new key pair and writes the private key as PEM to `plik`, created with mode 0600;
    // an existing file is never overwritten. On failure the message names the file and the
    // reason; a half-written file is removed.
    static WynikKroku<KluczPodpisu> utworz(const std::string& plik);

  private:
    std::shared_ptr<EVP_PKEY> klucz_;
    KluczWydania publiczny_{};
};

// Creates a key file as `KluczPodpisu::utworz` does; the public key as hexadecimal text, or the
// message.
WynikKroku<std::string> utworzKlucz(const std::string& plik);

// The public half of the private key in `plik` as 128 hexadecimal characters, or the message.
WynikKroku<std::string> kluczPubliczny(const std::string& plik);

}  // namespace zimbrel
