/*
 * Answers questions about the process from environ, the password database and the links in /proc.
 * An unreadable or overlong link gives an empty path, while the home folder ends at "/" when no
 * source names one.
 */
#include "platform/proces.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace zimbrel::platforma {

std::map<std::string, std::string> srodowiskoProcesu() {
    std::map<std::string, std::string> wynik;
    // environ itself can be null, for example after clearenv.
    for (char** e = environ; e && *e; ++e) {
        std::string wpis(*e);
        // Splits at the first '=', so "A=b=c" gives "A" and "b=c"; of duplicate names emplace
        // keeps the first.
        auto rowna = wpis.find('=');
        if (rowna == std::string::npos) continue;
        wynik.emplace(wpis.substr(0, rowna), wpis.substr(rowna + 1));
    }
    return wynik;
}

std::string katalogDomowy() {
    const char* dom = std::getenv("HOME");
    if (dom && *dom) return dom;
    std::vector<char> bufor(16384);
    passwd pw{};
    passwd* wynik = nullptr;
    // A user without an entry gives 0 with a null wynik, hence both checks.
    if (getpwuid_r(getuid(), &pw, bufor.data(), bufor.size(), &wynik) == 0 && wynik &&
        wynik->pw_dir) {
        return wynik->pw_dir;
    }
    return "/";
}

std::string sciezkaProgramu() {
    return sciezkaZLinku("/proc/self/exe");
}

std::string sciezkaZLinku(const std::string& link) {
    std::string bufor(4096, '\0');
    ssize_t n = ::readlink(link.c_str(), bufor.data(), bufor.size());
    // readlink cuts a long target silently, so a completely filled buffer counts as a failure.
    if (n <= 0 || static_cast<std::size_t>(n) >= bufor.size()) return {};
    bufor.resize(static_cast<std::size_t>(n));
    constexpr std::string_view usuniety = " (deleted)";
    if (bufor.ends_with(usuniety)) bufor.resize(bufor.size() - usuniety.size());
    return bufor;
}

std::string pakietZeSciezki(const std::string& sciezka) {
    auto ukosnik = sciezka.rfind('/');
    std::string folder =
        ukosnik == std::string::npos ? std::string(".") : sciezka.substr(0, ukosnik);
    // For "/Zimbrel" the part before the slash is empty, which means the root.
    if (folder.empty()) folder = "/";
    constexpr std::string_view macos = "/Contents/MacOS";
    if (folder.size() > macos.size() && folder.ends_with(macos)) {
        folder.resize(folder.size() - macos.size());
    }
    return folder;
}

}  // namespace zimbrel::platforma
