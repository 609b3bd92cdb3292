#include "tests/wspolne/pliki.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace zimbrel::testy {

namespace fs = std::filesystem;

bool zapiszPlik(const std::string& sciezka, std::string_view tresc) {
    std::ofstream wy(sciezka, std::ios::binary | std::ios::trunc);
    wy.write(tresc.data(), static_cast<std::streamsize>(tresc.size()));
    return static_cast<bool>(wy.flush());
}

bool polozPlik(const std::string& sciezka, std::string_view tresc) {
    std::error_code e;
    fs::create_directories(fs::path(sciezka).parent_path(), e);
    return zapiszPlik(sciezka, tresc);
}

std::string czytajPlik(const std::string& sciezka) {
    std::string wynik;
    int fd = ::open(sciezka.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return wynik;
    std::size_t przeczytane = 0;
    for (;;) {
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

}  // namespace zimbrel::testy
