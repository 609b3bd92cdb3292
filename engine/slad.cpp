#include "engine/slad.h"

#include <sys/stat.h>

namespace zimbrel {

std::optional<Slad> sladPliku(const std::string& sciezka) {
    struct stat s {};
    if (::stat(sciezka.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return std::nullopt;
    return Slad{static_cast<std::int64_t>(s.st_size),
                static_cast<std::int64_t>(s.st_mtim.tv_sec) * 1000000000 +
                    static_cast<std::int64_t>(s.st_mtim.tv_nsec)};
}

}  // namespace zimbrel
