// Running programs: whether some live process runs a given executable, such as the game.
#pragma once

#include <string_view>

namespace zimbrel::platforma {

// The game's executable inside a game folder.
inline constexpr std::string_view programGry = "ZimbrelGra.app/Contents/MacOS/zimbrel-gra";

// True when a live process (neither a zombie nor dead) that this user may inspect runs an
// executable whose path ends in `koncowka`, whole path components only ("/" or the path's
// start before it). An executable deleted or replaced since its start still counts (the
// " (deleted)" mark is ignored). Scans /proc; works from any thread; logs nothing.
bool dzialaProgram(std::string_view koncowka);

// dzialaProgram(programGry): some game folder's game is running.
bool dzialaGra();

}  // namespace zimbrel::platforma
