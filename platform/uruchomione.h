// Running programs: whether some live process runs a given executable, such as the game.
#pragma once

#include <string_view>

namespace zimbrel::platforma {

// True when a live process (neither a zombie nor dead) of this user (its real user id is this
// process's) runs an
// executable whose path ends in `koncowka`, whole path components only ("/" or the path's
// start before it). An executable deleted or replaced since its start still counts (the
// " (deleted)" mark is ignored). Scans /proc; works from any thread; logs nothing.
bool dzialaProgram(std::string_view koncowka);

}  // namespace zimbrel::platforma
