/*
 * Swaps two paths with one system call and tells an unsupported exchange from other failures by
 * errno.
 */
#include "platform/zamiana.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

namespace zimbrel::platforma {

Wynik<void> zamienMiejscami(const std::string& a, const std::string& b) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return {};
    return bladSystemu(Czynnosc::podmiana, b);
}

bool zamianaNieobslugiwana(const Blad& blad) {
    // Another errno, such as ENOENT for a missing path, gives false.
    return blad.errnoBledu == EINVAL || blad.errnoBledu == ENOSYS || blad.errnoBledu == EOPNOTSUPP;
}

}  // namespace zimbrel::platforma
