/*
 * Builds the game's path, arguments and environment from the settings, and recognises its running
 * process and its window.
 */
#include "start/gra_start.h"

#include "platform/uruchomione.h"

namespace zimbrel {

std::string sciezkaGry(const std::string& gra) {
    return gra + std::string(programGry);
}

bool dzialaGra() {
    return platforma::dzialaProgram(programGry);
}

std::vector<std::string> argumentyGry(const Ustawienia& u) {
    std::vector<std::string> wynik{"-ApplePersistenceIgnoreState", "YES"};
    if (auto ustawieniaGry = u.opcja("--ustawienia"))
        wynik.push_back("--user-dir=" + *ustawieniaGry);
    return wynik;
}

std::map<std::string, std::string> srodowiskoGry(const Ustawienia& u) {
    // A copy: the snapshot in `u` stays unchanged, and the assignments below replace inherited
    // values of the same names.
    std::map<std::string, std::string> wynik = u.srodowisko;
    wynik.erase("ZIMBREL_PAKIET");
    wynik["ZIMBREL_PROGRAM"] = u.pakiet;
    wynik["ZIMBREL_JEZYK_KOMPUTERA"] = u.poPolsku ? "pl" : "en";
    std::string opcje;
    bool pierwszy = true;
    for (const auto& a : u.argumenty) {
        if (a == "--z-gry" || a == "--po-wymianie" || a == "--napraw") continue;
        // A flag instead of a test for empty `opcje`: the arguments "" and "x" must give a line
        // feed and then "x", or the empty first one would vanish.
        if (!pierwszy) opcje += '\n';
        opcje += a;
        pierwszy = false;
    }
    wynik["ZIMBREL_OPCJE"] = opcje;
    return wynik;
}

bool oknoGry(const platforma::OknoNaEkranie& okno, std::int32_t pid) {
    // The owner is tested before it is read, so a window without one never matches; a width of
    // exactly 300 does not count either.
    return okno.wlasciciel && *okno.wlasciciel == pid && okno.szerokosc > 300;
}

}  // namespace zimbrel
