// The process-wide settings, settled once at start-up from the command line, the environment
// and the system.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zimbrel {

struct Ustawienia {
    std::vector<std::string> argumenty;             // as received, the executable's path first
    std::map<std::string, std::string> srodowisko;  // snapshot of the environment at start
    std::string folder;                             // data folder, without a trailing slash
    std::string plikStartu;                         // folder + "/program-start"
    std::string pakiet;                             // the start program's bundle
    bool poPolsku = false;                          // Polish texts, else English
    std::string adresDomyslny;                      // built-in server base address
    bool stalyAdres = false;                        // "--adres" has a value

    // The element after the first one equal to `klucz`; nothing when `klucz` is absent or last.
    std::optional<std::string> opcja(std::string_view klucz) const;
    // True when any argument equals `flaga`.
    bool flaga(std::string_view flaga) const;
    // The value of `nazwa` in the environment snapshot, or nothing.
    std::optional<std::string> zmienna(const std::string& nazwa) const;
};

// `sciezka` made absolute against `katalogRoboczy` (normalised, no trailing slash); an absolute
// or empty path, or an empty `katalogRoboczy`, gives `sciezka` unchanged.
std::string bezwzglednaSciezka(const std::string& sciezka, const std::string& katalogRoboczy);

// Start-up steps up to the bundle: arguments, environment, data folder (from "--folder", else
// `katalogDomowy` + "/Library/Application Support/Zimbrel"), start marker, and the bundle
// (ZIMBREL_PAKIET when present, even empty, else `pakietGlowny`). Every path among them (the
// values of "--folder", "--cel" and "--ustawienia", ZIMBREL_PAKIET and ZIMBREL_ZRZUTY too) is
// first made absolute against `katalogRoboczy`, the working folder at start.
Ustawienia ustawieniaStartu(std::vector<std::string> argumenty,
                            std::map<std::string, std::string> srodowisko,
                            const std::string& katalogDomowy, const std::string& pakietGlowny,
                            const std::string& katalogRoboczy);

// The language: "--po-polsku" wins, then "--po-angielsku", else Polish exactly when the first
// preferred language begins with "pl"; no preferred language gives English.
bool wybierzPolski(const Ustawienia& u, const std::vector<std::string>& preferowaneJezyki);

// Sets the built-in address and whether "--adres" fixes the server address.
void ustawAdres(Ustawienia& u, std::string adresDomyslny);

// The one process-wide instance, written during start-up on the main thread only.
Ustawienia& ustawienia();

// The download rate cap in bytes a second: "--najwyzej KB/s", else ZIMBREL_NAJWYZEJ in the
// environment (KB of 1000 bytes, a whole number above 0); 0, no cap, when neither gives one.
std::int64_t najwyzejNaSekunde(const Ustawienia& u);

}  // namespace zimbrel
