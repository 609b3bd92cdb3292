// Swapping two items of one file system in one step.
#pragma once

#include <string>

#include "shared/wynik.h"

namespace zimbrel::platforma {

// Exchanges the items at `a` and `b` atomically (renameat2 with RENAME_EXCHANGE): at every
// moment each path names one of the two whole items. Both must exist on the same file system.
// On failure nothing has changed, and the error (podmiana of `b`) carries the errno: EINVAL,
// ENOSYS or EOPNOTSUPP where the file system cannot exchange at all.
Wynik<void> zamienMiejscami(const std::string& a, const std::string& b);

// True when `blad` says the file system cannot exchange at all, rather than that this exchange
// failed.
bool zamianaNieobslugiwana(const Blad& blad);

}  // namespace zimbrel::platforma
