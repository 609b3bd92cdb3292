#include "platform/uruchomione.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/proces.h"
#include "shared/zwalniacz.h"

namespace zimbrel::platforma {
namespace {

// The executable path of process `pid`, without the " (deleted)" mark; empty when unknown
// (the process is gone, is a zombie or kernel thread, or belongs to another user).
std::string sciezkaWykonywanego(const std::string& pid) {
    return sciezkaZLinku("/proc/" + pid + "/exe");
}

// The state letter of process `pid` from /proc/PID/stat (the field after the closing
// parenthesis of the name), '?' when unreadable.
char stanProcesu(const std::string& pid) {
    int fd = ::open(("/proc/" + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return '?';
    char bufor[512];
    ssize_t n = ::read(fd, bufor, sizeof bufor);
    ::close(fd);
    if (n <= 0) return '?';
    std::string_view tekst(bufor, static_cast<std::size_t>(n));
    auto nawias = tekst.rfind(')');
    if (nawias == std::string_view::npos || nawias + 2 >= tekst.size()) return '?';
    return tekst[nawias + 2];
}

// The real user id of process `pid` from /proc/PID/status, -1 when unreadable.
long uzytkownikProcesu(const std::string& pid) {
    int fd = ::open(("/proc/" + pid + "/status").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char bufor[2048];
    ssize_t n = ::read(fd, bufor, sizeof bufor - 1);
    ::close(fd);
    if (n <= 0) return -1;
    bufor[n] = '\0';
    const char* uid = std::strstr(bufor, "\nUid:");
    if (!uid) return -1;
    return std::strtol(uid + 5, nullptr, 10);
}

bool pasuje(std::string_view sciezka, std::string_view koncowka) {
    if (koncowka.empty() || !sciezka.ends_with(koncowka)) return false;
    std::size_t przed = sciezka.size() - koncowka.size();
    return przed == 0 || sciezka[przed - 1] == '/' || koncowka.front() == '/';
}

}  // namespace

bool dzialaProgram(std::string_view koncowka) {
    Uchwyt<DIR, closedir> proc(::opendir("/proc"));
    if (!proc) return false;
    while (dirent* wpis = ::readdir(proc.get())) {
        std::string_view nazwa = wpis->d_name;
        if (nazwa.empty() || nazwa.find_first_not_of("0123456789") != std::string_view::npos) {
            continue;
        }
        std::string pid(nazwa);
        if (!pasuje(sciezkaWykonywanego(pid), koncowka)) continue;
        // Only this user's own games, as the player's session is asked on the desktop.
        if (uzytkownikProcesu(pid) != static_cast<long>(::getuid())) continue;
        char stan = stanProcesu(pid);
        if (stan != 'Z' && stan != 'X' && stan != 'x' && stan != '?') return true;
    }
    return false;
}

}  // namespace zimbrel::platforma
