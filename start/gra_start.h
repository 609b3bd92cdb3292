// What the game is started with: its path, arguments and environment; whether it runs.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/okna.h"
#include "release/spis.h"
#include "start/ustawienia.h"

namespace zimbrel {

// The game executable inside the game folder `gra` (which ends with "/").
std::string sciezkaGry(const std::string& gra);

// True when some game folder's game is running (platforma::dzialaProgram on programGry).
bool dzialaGra();

// "-ApplePersistenceIgnoreState", "YES", then "--user-dir=" + the value of "--ustawienia" if any.
std::vector<std::string> argumentyGry(const Ustawienia& u);

// The environment snapshot without ZIMBREL_PAKIET, with ZIMBREL_PROGRAM (the bundle),
// ZIMBREL_JEZYK_KOMPUTERA ("pl"/"en") and ZIMBREL_OPCJE (the arguments without "--z-gry",
// "--po-wymianie" and "--napraw", joined by line feeds).
std::map<std::string, std::string> srodowiskoGry(const Ustawienia& u);

// True when the window belongs to process `pid` and is wider than 300 points.
bool oknoGry(const platforma::OknoNaEkranie& okno, std::int32_t pid);

}  // namespace zimbrel
