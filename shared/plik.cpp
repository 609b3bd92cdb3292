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

namespace {

// The whole regular file at `sciezka`, opened with the extra flags `flagi`.
Wynik<std::string> czytajCaly(const std::string& sciezka, std::int64_t limit, int flagi) {
    Deskryptor plik(::open(sciezka.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flagi));
    if (!plik.otwarty() && errno == ELOOP) return Blad{Czynnosc::nieZwykly, 0, sciezka};
    struct stat st;
    if (!plik.otwarty() || ::fstat(plik.fd(), &st) != 0)
        return bladSystemu(Czynnosc::otwarcie, sciezka);
    if (!S_ISREG(st.st_mode)) return Blad{Czynnosc::nieZwykly, 0, sciezka};
    if (st.st_size > limit) return Blad{Czynnosc::zaDuzy, 0, sciezka, st.st_size, limit};
    std::string dane(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t mam = 0;
    while (mam < dane.size()) {
        ssize_t n = ::read(plik.fd(), dane.data() + mam, dane.size() - mam);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Blad{Czynnosc::czytanie, n < 0 ? errno : 0, sciezka};
        mam += static_cast<std::size_t>(n);
    }
    return dane;
}

}  // namespace

Wynik<std::string> czytajCalyPlik(const std::string& sciezka, std::int64_t limit) {
    return czytajCaly(sciezka, limit, 0);
}

Wynik<std::string> czytajPlikStanu(const std::string& sciezka, std::int64_t limit) {
    return czytajCaly(sciezka, limit, O_NOFOLLOW);
}

bool usunNieZwykly(const std::string& sciezka) {
    struct stat st;
    if (::lstat(sciezka.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return false;
    std::error_code e;
    return std::filesystem::remove_all(sciezka, e) > 0 && !e;
}

Wynik<void> zapiszAtomowo(const std::string& sciezka, std::string_view dane, mode_t tryb) {
    utworzFoldery(folderNadrzedny(sciezka));
    std::string tymczasowy = sciezka + ".XXXXXX";
    Deskryptor plik(::mkostemp(tymczasowy.data(), O_CLOEXEC));
    if (!plik.otwarty()) return bladSystemu(Czynnosc::tworzenie, tymczasowy);
    bool ok = zapiszWszystko(plik.fd(), dane) && ::fchmod(plik.fd(), tryb) == 0 &&
              ::fsync(plik.fd()) == 0;
    int e = errno;
    if (::close(plik.oddaj()) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(tymczasowy.c_str());
        return Blad{Czynnosc::zapis, e, tymczasowy};
    }
    if (::rename(tymczasowy.c_str(), sciezka.c_str()) != 0) {
        Blad b = bladSystemu(Czynnosc::zmianaNazwy, sciezka);
        ::unlink(tymczasowy.c_str());
        return b;
    }
    return {};
}

}  // namespace zimbrel
