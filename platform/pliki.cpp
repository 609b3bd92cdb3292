#include "platform/pliki.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

namespace zimbrel::platforma {

bool mozeZapisac(const std::string& sciezka) {
    return ::access(sciezka.c_str(), W_OK) == 0;
}

bool usunKwarantanne(const std::string& sciezka) {
    if (::lremovexattr(sciezka.c_str(), atrybutKwarantanny) == 0) return true;
    if (errno == ENODATA || errno == ENOTSUP) return true;
    // Only regular files and folders can carry "user." attributes; the kernel refuses the
    // question for links and devices, which therefore have no mark.
    struct stat st {};
    return errno == EPERM && ::lstat(sciezka.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
           !S_ISDIR(st.st_mode);
}

}  // namespace zimbrel::platforma
