/*
 * Scans the kernel's status text for this process line by line until the thread count turns up.
 */
#include "platform/watki_procesu.h"

#include <fstream>
#include <string>

namespace zimbrel::platforma {

std::size_t watkiProcesu() {
    std::ifstream status("/proc/self/status");
    for (std::string wiersz; std::getline(status, wiersz);) {
        // `stoul` skips the blanks after the colon, so "Threads:\t12" gives 12.
        if (wiersz.rfind("Threads:", 0) == 0) return std::stoul(wiersz.substr(8));
    }
    return 0;
}

}  // namespace zimbrel::platforma
