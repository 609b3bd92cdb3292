// The start program in the desktop's menu: a freedesktop desktop entry and its icons.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "shared/wynik.h"

namespace zimbrel::platforma {

// The folder the desktop's menu reads this user's entries and icons from: $XDG_DATA_HOME, or
// `katalogDomowy` + "/.local/share" when that is unset or not absolute.
std::string folderDanychUzytkownika(const std::string& xdgDataHome,
                                    const std::string& katalogDomowy);

// `sciezka` as one argument of a desktop entry's Exec key: quoted, with `"`, `` ` ``, `$` and
// `\` escaped, and `%` doubled, as the desktop entry format quotes an argument without field codes.
std::string argumentExec(const std::string& sciezka);

// The text of the entry that starts the program `program` ("Zimbrel", icon "zimbrel", the
// window class `klasaOkna`).
std::string tekstWpisu(const std::string& program, const std::string& klasaOkna);

// Writes `folder`/applications/zimbrel.desktop with tekstWpisu, and each icon of `ikony` (size
// in pixels, PNG bytes) as `folder`/icons/hicolor/NxN/apps/zimbrel.png, every file atomically
// (a temporary file and a rename), folders made as needed. Touches nothing else: no cache is
// refreshed. The first failure otherwise.
Wynik<void> zapiszWpisPulpitu(const std::string& folder, const std::string& program,
                              const std::string& klasaOkna,
                              const std::vector<std::pair<int, std::string>>& ikony);

}  // namespace zimbrel::platforma
