/*
 * Scans the arguments for a help or version request and answers it on standard output, leaving the
 * exit status to the caller.
 */
#include "start/pomoc.h"

#include <cstdio>
#include <string>

namespace zimbrel {

std::optional<int> pomocLubWersja(int argc, char** argv, std::string_view pomoc,
                                  std::string_view nazwa, std::string_view wersja) {
    // The first match decides: "--version --help" prints only the version.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fwrite(pomoc.data(), 1, pomoc.size(), stdout);
            return 0;
        }
        if (a == "--version") {
            // A string_view need not end in a null character, which %s requires, hence the copies.
            std::printf("%s %s\n", std::string(nazwa).c_str(), std::string(wersja).c_str());
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace zimbrel
