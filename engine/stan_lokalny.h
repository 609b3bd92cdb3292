// The text of the state file ".stan": release number, remembered addresses, fingerprints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/slad.h"

namespace zimbrel {

// What a ".stan" file says.
struct StanLokalny {
    std::int64_t numer = 0;
    std::vector<std::string> adresy;  // remembered addresses, in file order
    Slady slady;
};

// Reads the text of ".stan". Nothing when it is not UTF-8, has no line, or its first line is not
// exactly "ZBSTAN1", a number and `skrotSpisu` (the digest text of the installed manifest).
// Further lines: "f ile czas path" (ile at least 0; a later line for a path wins) and
// "adres A"; every other line is skipped.
std::optional<StanLokalny> czytajStanLokalny(std::string_view tekst, std::string_view skrotSpisu);

// Takes one further line (after the header) into `stan` as `czytajStanLokalny` does.
void dodajLinie(StanLokalny& stan, std::string_view linia);

// A line of ".stan" after its header, as the reader takes it: a fingerprint "f ile czas path"
// (ile at least 0), an address "adres A", or another line, which is skipped.
struct LiniaStanu {
    enum class Rodzaj { inna, slad, adres };
    Rodzaj rodzaj = Rodzaj::inna;
    std::string_view tekst;  // the path of a fingerprint, the address of an address line
    Slad slad;
};
LiniaStanu czytajLinieStanu(std::string_view linia);

// The release number of the header line "ZBSTAN1 numer skrot" when `skrot` is `skrotSpisu`;
// nothing for any other line.
std::optional<std::int64_t> numerZNaglowka(std::string_view linia, std::string_view skrotSpisu);

// The header line "ZBSTAN1 numer skrot" and one "adres" line per address, each ended by LF.
std::string naglowekStanu(std::int64_t numer, std::string_view skrotSpisu,
                          const std::vector<std::string>& adresy);

// The line "f ile czas path" ended by LF.
std::string liniaSladu(const std::string& sciezka, const Slad& s);

// The remembered addresses as they are (repeats kept), then each of `obecne` not yet in the
// list, in order.
std::vector<std::string> scalAdresy(const std::vector<std::string>& zapamietane,
                                    const std::vector<std::string>& obecne);

}  // namespace zimbrel
