// One start program per data folder.
#pragma once

#include "platform/instancja.h"
#include "start/ustawienia.h"

namespace zimbrel {

// The lock file that one start program at a time holds: data folder + "/.instancja".
std::string plikInstancji(const Ustawienia& u);

// Claims the data folder for this start in `instancja`, making the folder first. A start from
// a hand-over ("--po-wymianie") or from the game ("--z-gry") waits a few seconds for the
// instance that is handing over or quitting; any other start does not wait. When another start
// program holds the folder, its windows are brought to the front and the result is false: this
// start then ends without a check or a game. True when this start may go on, also when no lock
// could be taken (the engine's own run lock still keeps two runs apart).
bool zajmijFolderDanych(const Ustawienia& u, platforma::Instancja& instancja);

}  // namespace zimbrel
