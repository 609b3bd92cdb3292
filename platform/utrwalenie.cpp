#include "platform/utrwalenie.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zimbrel::platforma {

bool utrwalSystemPlikow(int uchwyt) {
    return ::syncfs(uchwyt) == 0;
}

std::optional<std::uint64_t> urzadzenie(int uchwyt) {
    struct stat st {};
    if (::fstat(uchwyt, &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_dev);
}

}  // namespace zimbrel::platforma
