/*
 * Turns the arguments and environment received at start into one Ustawienia value and answers
 * lookups on it. `ustawieniaStartu` stores both first, then rewrites the path values in place, and
 * only then reads the folder and the bundle from them, so derived fields and later lookups agree
 * on the same absolute paths. The language and the rate cap are worked out from that value on
 * request and are not stored here.
 */
#include "start/ustawienia.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace zimbrel {

std::optional<std::string> Ustawienia::opcja(std::string_view klucz) const {
    auto it = std::find(argumenty.begin(), argumenty.end(), klucz);
    if (it == argumenty.end() || std::next(it) == argumenty.end()) return std::nullopt;
    return *std::next(it);
}

bool Ustawienia::flaga(std::string_view flaga) const {
    return std::find(argumenty.begin(), argumenty.end(), flaga) != argumenty.end();
}

std::optional<std::string> Ustawienia::zmienna(const std::string& nazwa) const {
    auto it = srodowisko.find(nazwa);
    if (it == srodowisko.end()) return std::nullopt;
    return it->second;
}

std::string bezwzglednaSciezka(const std::string& sciezka, const std::string& katalogRoboczy) {
    if (sciezka.empty() || sciezka.front() == '/' || katalogRoboczy.empty()) return sciezka;
    // Works on the text alone, so the path need not exist. Against "/praca", "../inne/dane"
    // becomes "/inne/dane", while "." becomes "/praca/", whose slash the loop below strips; the
    // size test keeps a bare "/".
    std::string wynik = (std::filesystem::path(katalogRoboczy) / sciezka).lexically_normal();
    while (wynik.size() > 1 && wynik.back() == '/') wynik.pop_back();
    return wynik;
}

namespace {

// The options and variables that hold paths, rewritten in place against `katalogRoboczy`, so
// that no later change of the working folder (the game's, a new instance's) alters them.
void bezwzgledneSciezki(Ustawienia& u, const std::string& katalogRoboczy) {
    // Only the first occurrence of a key is rewritten, the same one `opcja` returns.
    for (const char* klucz : {"--folder", "--cel", "--ustawienia"}) {
        auto it = std::find(u.argumenty.begin(), u.argumenty.end(), klucz);
        if (it != u.argumenty.end() && std::next(it) != u.argumenty.end())
            *std::next(it) = bezwzglednaSciezka(*std::next(it), katalogRoboczy);
    }
    for (const char* nazwa : {"ZIMBREL_PAKIET", "ZIMBREL_ZRZUTY"}) {
        auto it = u.srodowisko.find(nazwa);
        if (it != u.srodowisko.end()) it->second = bezwzglednaSciezka(it->second, katalogRoboczy);
    }
}

}  // namespace

Ustawienia ustawieniaStartu(std::vector<std::string> argumenty,
                            std::map<std::string, std::string> srodowisko,
                            const std::string& katalogDomowy, const std::string& pakietGlowny,
                            const std::string& katalogRoboczy) {
    Ustawienia u;
    u.argumenty = std::move(argumenty);
    u.srodowisko = std::move(srodowisko);
    bezwzgledneSciezki(u, katalogRoboczy);
    // The option's value is already absolute here; only the default still has to be resolved.
    u.folder = u.opcja("--folder")
                   .value_or(bezwzglednaSciezka(
                       katalogDomowy + "/Library/Application Support/Zimbrel", katalogRoboczy));
    u.plikStartu = u.folder + "/program-start";
    u.pakiet =
        u.zmienna("ZIMBREL_PAKIET").value_or(bezwzglednaSciezka(pakietGlowny, katalogRoboczy));
    return u;
}

bool wybierzPolski(const Ustawienia& u, const std::vector<std::string>& preferowaneJezyki) {
    if (u.flaga("--po-polsku")) return true;
    if (u.flaga("--po-angielsku")) return false;
    return !preferowaneJezyki.empty() && preferowaneJezyki.front().starts_with("pl");
}

void ustawAdres(Ustawienia& u, std::string adresDomyslny) {
    u.adresDomyslny = std::move(adresDomyslny);
    u.stalyAdres = u.opcja("--adres").has_value();
}

Ustawienia& ustawienia() {
    static Ustawienia u;
    return u;
}

std::int64_t najwyzejNaSekunde(const Ustawienia& u) {
    auto tekst = u.opcja("--najwyzej");
    if (!tekst) tekst = u.zmienna("ZIMBREL_NAJWYZEJ");
    // A present but unusable option does not fall back to the variable: "--najwyzej 12x" beside
    // ZIMBREL_NAJWYZEJ=200 gives 0.
    if (!tekst || tekst->empty()) return 0;
    std::int64_t kb = 0;
    auto [p, e] = std::from_chars(tekst->data(), tekst->data() + tekst->size(), kb);
    // from_chars reads 12 from "12x" without an error, so the end position must be checked too.
    // The upper bound keeps the product within 100,000,000,000.
    if (e != std::errc() || p != tekst->data() + tekst->size() || kb <= 0 || kb > 100000000) {
        return 0;
    }
    return kb * 1000;
}

}  // namespace zimbrel
