/*
 * One statvfs call answers for the path; both factors are widened before multiplying, so the
 * product is 64-bit.
 */
#include "platform/miejsce.h"

#include <sys/statvfs.h>

namespace zimbrel::platforma {

std::optional<std::int64_t> wolneMiejsce(const std::string& sciezka) {
    struct statvfs s {};
    if (::statvfs(sciezka.c_str(), &s) != 0) return std::nullopt;
    return static_cast<std::int64_t>(s.f_bavail) * static_cast<std::int64_t>(s.f_frsize);
}

}  // namespace zimbrel::platforma
