#include "start/ustawienia.h"

#include <algorithm>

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

Ustawienia ustawieniaStartu(std::vector<std::string> argumenty,
                            std::map<std::string, std::string> srodowisko,
                            const std::string& katalogDomowy, const std::string& pakietGlowny) {
    Ustawienia u;
    u.argumenty = std::move(argumenty);
    u.srodowisko = std::move(srodowisko);
    u.folder = u.opcja("--folder").value_or(katalogDomowy + "/Library/Application Support/Zimbrel");
    u.plikStartu = u.folder + "/program-start";
    u.pakiet = u.zmienna("ZIMBREL_PAKIET").value_or(pakietGlowny);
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

}  // namespace zimbrel
