/*
 * Whole-file helpers that build on each other: `polozPlik` makes the folders and hands over to
 * `zapiszPlik`, and `plikiFolderu` reads what it finds with `czytajPlik`. An empty string from
 * `czytajPlik` can mean an empty file or one that did not open.
 */
#include "tests/wspolne/pliki.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

namespace zimbrel::testy {

namespace fs = std::filesystem;

bool zapiszPlik(const std::string& sciezka, std::string_view tresc) {
    std::ofstream wy(sciezka, std::ios::binary | std::ios::trunc);
    wy.write(tresc.data(), static_cast<std::streamsize>(tresc.size()));
    // A stream that failed to open or write stays failed, so one check after the flush covers all
    // the steps.
    return static_cast<bool>(wy.flush());
}

bool polozPlik(const std::string& sciezka, std::string_view tresc) {
    std::error_code e;
    // The error is ignored here: if the folders are still missing, opening the file fails and
    // gives false.
    fs::create_directories(fs::path(sciezka).parent_path(), e);
    return zapiszPlik(sciezka, tresc);
}

std::string czytajPlik(const std::string& sciezka) {
    std::string wynik;
    int fd = ::open(sciezka.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return wynik;
    std::size_t przeczytane = 0;
    for (;;) {
        // Grows by 64 KiB whenever the buffer is full, so no size has to be known first; /proc
        // files commonly report 0.
        if (przeczytane == wynik.size()) wynik.resize(wynik.size() + (1 << 16));
        ssize_t n = ::read(fd, wynik.data() + przeczytane, wynik.size() - przeczytane);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        przeczytane += static_cast<std::size_t>(n);
    }
    ::close(fd);
    wynik.resize(przeczytane);
    return wynik;
}

std::map<std::string, std::string> plikiFolderu(const std::string& folder) {
    std::map<std::string, std::string> wynik;
    std::error_code e;
    for (auto it = fs::recursive_directory_iterator(folder, e); !e && it != fs::end(it);
         it.increment(e)) {
        if (it->is_regular_file()) {
            wynik[fs::relative(it->path(), folder).string()] = czytajPlik(it->path().string());
        }
    }
    return wynik;
}

bool postawNieZwykly(const std::string& rodzaj, const std::string& sciezka) {
    std::error_code e;
    std::filesystem::remove_all(sciezka, e);
    if (rodzaj == "pipe") return ::mkfifo(sciezka.c_str(), 0644) == 0;
    if (rodzaj == "folder") return polozPlik(sciezka + "/w/srodku", "x");
    if (rodzaj == "link") return ::symlink("/nie-ma/x", sciezka.c_str()) == 0;
    if (rodzaj != "socket") return false;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // sun_path is a fixed array, and the strict bound leaves room for the final zero from `a{}`.
    if (sciezka.size() >= sizeof a.sun_path) return false;
    std::copy(sciezka.begin(), sciezka.end(), a.sun_path);
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    // Closing does not remove the name, so the socket entry stays on disk.
    if (s >= 0) ::close(s);
    return ok;
}

}  // namespace zimbrel::testy
