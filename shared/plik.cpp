#include "shared/plik.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "shared/deskryptor.h"

namespace zimbrel {
namespace {

// Writes all of `dane` to `fd`, continuing short and interrupted writes.
bool zapiszWszystko(int fd, std::string_view dane) {
    while (!dane.empty()) {
        ssize_t n = ::write(fd, dane.data(), dane.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        dane.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

void utworzFoldery(const std::string& folder) {
    if (folder.empty()) return;
    std::error_code e;
    std::filesystem::create_directories(folder, e);
}

std::string folderNadrzedny(const std::string& sciezka) {
    auto ukosnik = sciezka.rfind('/');
    return ukosnik == std::string::npos ? std::string() : sciezka.substr(0, ukosnik);
}

std::optional<std::string> czytajCalyPlik(const std::string& sciezka, std::int64_t limit,
                                          BladOdczytu* blad) {
    BladOdczytu bezBledu;
    if (!blad) blad = &bezBledu;
    Deskryptor plik(::open(sciezka.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (!plik.otwarty() || ::fstat(plik.fd(), &st) != 0) {
        *blad = {BladOdczytu::otwarcie, errno, 0};
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        *blad = {BladOdczytu::nieZwykly, 0, 0};
        return std::nullopt;
    }
    if (st.st_size > limit) {
        *blad = {BladOdczytu::zaDuzy, 0, st.st_size};
        return std::nullopt;
    }
    std::string dane(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t mam = 0;
    while (mam < dane.size()) {
        ssize_t n = ::read(plik.fd(), dane.data() + mam, dane.size() - mam);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *blad = {BladOdczytu::czytanie, n < 0 ? errno : 0, 0};
            return std::nullopt;
        }
        mam += static_cast<std::size_t>(n);
    }
    return dane;
}

bool zapiszAtomowo(const std::string& sciezka, std::string_view dane, mode_t tryb,
                   BladZapisu* blad) {
    BladZapisu bezBledu;
    if (!blad) blad = &bezBledu;
    utworzFoldery(folderNadrzedny(sciezka));
    blad->tymczasowy = sciezka + ".XXXXXX";
    Deskryptor plik(::mkostemp(blad->tymczasowy.data(), O_CLOEXEC));
    if (!plik.otwarty()) {
        blad->krok = BladZapisu::tworzenie;
        blad->errnoBledu = errno;
        return false;
    }
    bool ok = zapiszWszystko(plik.fd(), dane) && ::fchmod(plik.fd(), tryb) == 0 &&
              ::fsync(plik.fd()) == 0;
    int e = errno;
    if (::close(plik.oddaj()) != 0 && ok) {
        ok = false;
        e = errno;
    }
    BladZapisu::Krok krok = BladZapisu::zapis;
    if (ok && ::rename(blad->tymczasowy.c_str(), sciezka.c_str()) != 0) {
        ok = false;
        e = errno;
        krok = BladZapisu::zmianaNazwy;
    }
    if (ok) return true;
    ::unlink(blad->tymczasowy.c_str());
    blad->krok = krok;
    blad->errnoBledu = e;
    return false;
}

}  // namespace zimbrel
