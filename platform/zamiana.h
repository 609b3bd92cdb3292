// Swapping two items of one file system in one step.
#pragma once

#include <string>

namespace zimbrel::platforma {

// Exchanges the items at `a` and `b` atomically (renameat2 with RENAME_EXCHANGE): at every
// moment each path names one of the two whole items. Both must exist on the same file system.
// False when they do not, or the file system cannot exchange; nothing has changed then.
bool zamienMiejscami(const std::string& a, const std::string& b);

}  // namespace zimbrel::platforma
