#include "engine/pliki.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "engine/deskryptor.h"

namespace zimbrel {

void utworzFoldery(const std::string& folder) {
    if (folder.empty()) return;
    std::error_code e;
    std::filesystem::create_directories(folder, e);
}

std::string folderNadrzedny(const std::string& sciezka) {
    auto ukosnik = sciezka.rfind('/');
    return ukosnik == std::string::npos ? std::string() : sciezka.substr(0, ukosnik);
}

std::optional<std::string> czytajCalyPlik(const std::string& sciezka) {
    Deskryptor plik(::open(sciezka.c_str(), O_RDONLY | O_CLOEXEC));
    if (!plik.otwarty()) return std::nullopt;
    std::string dane;
    char bufor[65536];
    for (;;) {
        ssize_t n = ::read(plik.fd(), bufor, sizeof bufor);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return dane;
        dane.append(bufor, static_cast<std::size_t>(n));
    }
}

bool zapiszAtomowo(const std::string& sciezka, std::string_view dane, mode_t tryb) {
    utworzFoldery(folderNadrzedny(sciezka));
    std::string tymczasowy = sciezka + ".XXXXXX";
    Deskryptor plik(::mkostemp(tymczasowy.data(), O_CLOEXEC));
    if (!plik.otwarty()) return false;
    bool ok = true;
    std::size_t zapisane = 0;
    while (ok && zapisane < dane.size()) {
        ssize_t n = ::write(plik.fd(), dane.data() + zapisane, dane.size() - zapisane);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            zapisane += static_cast<std::size_t>(n);
    }
    ok = ok && ::fchmod(plik.fd(), tryb) == 0 && ::fsync(plik.fd()) == 0;
    ok = ::close(plik.oddaj()) == 0 && ok;
    ok = ok && ::rename(tymczasowy.c_str(), sciezka.c_str()) == 0;
    if (!ok) ::unlink(tymczasowy.c_str());
    return ok;
}

}  // namespace zimbrel
