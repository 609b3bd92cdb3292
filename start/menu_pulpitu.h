// The installed start program in the desktop's menu.
#pragma once

#include <string>

#include "start/ustawienia.h"

namespace zimbrel {

// The class of the start program's window (WM_CLASS), as the desktop entry names it.
inline constexpr char klasaOkna[] = "Zimbrel";

// Writes the desktop entry and the icons of the bundle `pakiet` (the installed copy) into the
// user's data folder (XDG_DATA_HOME of `u`'s environment, or the home's .local/share). A failure
// is logged ("nie można zapisać ..., błąd N") and changes nothing else: the installation stands.
void zapiszMenuPulpitu(const Ustawienia& u, const std::string& pakiet);

}  // namespace zimbrel
