// Installs a bundle into an Applications folder as the Install button does, so that the crash
// tests can kill an installation part way. Usage: zimbrel-instalator BUNDLE APPLICATIONS.
// Exits with 0 when the bundle was installed, 1 when not, 64 on a usage error.
#include <cstdio>

#include "platform/pliki.h"
#include "start/instalacja.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zimbrel-instalator BUNDLE APPLICATIONS\n");
        return 64;
    }
    auto wynik = zimbrel::kopiujDoAplikacji(
        argv[1], argv[2], [](const std::string& s) { zimbrel::platforma::usunKwarantanne(s); });
    return wynik ? 0 : 1;
}
