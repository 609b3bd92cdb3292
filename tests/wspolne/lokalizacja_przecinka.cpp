/*
 * Looks for de_DE.UTF-8 on the system or compiles it with localedef, and caches the outcome, also
 * a failed one, for the process. The locale is only probed here: LC_NUMERIC and LOCPATH are put
 * back, so a caller has to apply the returned name and path itself.
 */
#include "tests/wspolne/lokalizacja_przecinka.h"

#include <clocale>
#include <cstdlib>
#include <memory>

#include "tests/wspolne/folder_tymczasowy.h"

namespace zimbrel::testy {
namespace {

constexpr const char* nazwaLokalizacji = "de_DE.UTF-8";

// True when `nazwa` can be set for numbers with the current LOCPATH; the old setting stays.
bool daSieUstawic(const char* nazwa) {
    // Copied into a string because a later setlocale may overwrite the returned buffer.
    std::string stara = std::setlocale(LC_NUMERIC, nullptr);
    bool jest = std::setlocale(LC_NUMERIC, nazwa) != nullptr;
    std::setlocale(LC_NUMERIC, stara.c_str());
    return jest;
}

std::optional<LokalizacjaPrzecinka> znajdz() {
    if (daSieUstawic(nazwaLokalizacji)) return LokalizacjaPrzecinka{nazwaLokalizacji, ""};
    // Static, so the compiled locale outlives this call and is removed when the process exits
    // normally.
    static std::unique_ptr<FolderTymczasowy> folder = std::make_unique<FolderTymczasowy>();
    if (folder->sciezka().empty()) return std::nullopt;
    std::string polecenie =
        "localedef -i de_DE -f UTF-8 '" + (*folder / nazwaLokalizacji) + "' >/dev/null 2>&1";
    if (std::system(polecenie.c_str()) != 0) return std::nullopt;
    const char* stary = std::getenv("LOCPATH");
    // setenv may invalidate the pointer from getenv, so the value is copied first.
    std::string dawny = stary ? stary : "";
    ::setenv("LOCPATH", folder->sciezka().c_str(), 1);
    bool jest = daSieUstawic(nazwaLokalizacji);
    if (stary)
        ::setenv("LOCPATH", dawny.c_str(), 1);
    else
        ::unsetenv("LOCPATH");
    if (!jest) return std::nullopt;
    return LokalizacjaPrzecinka{nazwaLokalizacji, folder->sciezka()};
}

}  // namespace

std::optional<LokalizacjaPrzecinka> lokalizacjaPrzecinka() {
    static const std::optional<LokalizacjaPrzecinka> wynik = znajdz();
    return wynik;
}

}  // namespace zimbrel::testy
