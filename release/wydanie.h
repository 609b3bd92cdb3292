// The signed release descriptor "wydanie-mac.txt".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "release/kawalek.h"

namespace zimbrel {

// A value record of the descriptor's fields.
struct Wydanie {
    std::int64_t numer = 0;
    std::string spis;
    std::int64_t spisIle = 0;
    std::int64_t spisSpakowany = 0;
    Kawalek launcher;
    std::vector<std::string> adresy;

    friend bool operator==(const Wydanie&, const Wydanie&) = default;
};

// The longest manifest and start program a descriptor may name: 2^26 - 1 bytes.
inline constexpr std::int64_t najdluzszyPlikWydania = 67108863;

// A raw P-256 public key: X then Y, 32 bytes each, big-endian.
using KluczWydania = std::array<unsigned char, 64>;

// The key built into this program.
const KluczWydania& kluczWydania();

// Reads a descriptor and checks its signature against `klucz`. Nothing when it is not UTF-8,
// has no signature line, has a wrong first line or a field out of range; a signature that does
// not verify also logs "zły podpis wydania".
std::optional<Wydanie> czytajWydanie(std::string_view dane, const KluczWydania& klucz);
std::optional<Wydanie> czytajWydanie(std::string_view dane);

// The part of a descriptor that its signature covers: "ZIMBREL1", "numer", "spis", "launcher",
// one "adres" line per address, each ended by LF.
std::string czescPodpisanaWydania(const Wydanie& w);
// The whole descriptor: the signed part of `w`, then "podpis " and `podpis` (the signature of
// that part as hexadecimal text), which `czytajWydanie` reads back as `w`.
std::string tekstWydania(const Wydanie& w, const std::string& podpis);

// True when `podpis` (128 lowercase hex: r then s) is a valid ECDSA P-256 / SHA-256 signature
// of `wiadomosc` under `klucz`.
bool sprawdzPodpis(std::string_view wiadomosc, std::string_view podpis, const KluczWydania& klucz);

// A number word: optional sign, one or more ASCII digits, within 64 bits; anything else reads 0.
std::int64_t liczbaSlowa(std::string_view slowo);

}  // namespace zimbrel
