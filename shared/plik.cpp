#include "shared/plik.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <utility>

#include "shared/deskryptor.h"

namespace zimbrel {
bool zapiszWszystko(int fd, std::string_view dane) {
    while (!dane.empty()) {
        ssize_t n = ::write(fd, dane.data(), dane.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        dane.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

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

// The whole regular file at `sciezka`, never through a link when `bezDowiazan`.
Wynik<std::string> czytajCaly(const std::string& sciezka, std::int64_t limit, bool bezDowiazan) {
    auto otwarty = otworzZwykly(sciezka, bezDowiazan);
    if (!otwarty) return otwarty.blad();
    const Deskryptor& plik = otwarty->plik;
    if (otwarty->rozmiar > limit)
        return Blad{Czynnosc::zaDuzy, 0, sciezka, otwarty->rozmiar, limit};
    std::string dane(static_cast<std::size_t>(otwarty->rozmiar), '\0');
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
    return czytajCaly(sciezka, limit, false);
}

Wynik<std::string> czytajPlikStanu(const std::string& sciezka, std::int64_t limit) {
    return czytajCaly(sciezka, limit, true);
}

bool usunNieZwykly(const std::string& sciezka) {
    struct stat st;
    if (::lstat(sciezka.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return false;
    std::error_code e;
    return std::filesystem::remove_all(sciezka, e) > 0 && !e;
}

Wynik<void> zapiszAtomowo(const std::string& sciezka, std::string_view dane, mode_t tryb) {
    auto plik = ZapisWCalosci::utworz(sciezka);
    if (!plik) return plik.blad();
    if (auto w = plik->dopisz(dane); !w) return w;
    if (auto w = plik->zakoncz(tryb); !w) return w;
    return plik->podstaw();
}

Wynik<OtwartyPlik> otworzZwykly(const std::string& sciezka, bool bezDowiazan) {
    Deskryptor plik(::open(sciezka.c_str(),
                           O_RDONLY | O_NONBLOCK | O_CLOEXEC | (bezDowiazan ? O_NOFOLLOW : 0)));
    if (!plik.otwarty() && errno == ELOOP) return Blad{Czynnosc::nieZwykly, 0, sciezka};
    struct stat st;
    if (!plik.otwarty() || ::fstat(plik.fd(), &st) != 0)
        return bladSystemu(Czynnosc::otwarcie, sciezka);
    if (!S_ISREG(st.st_mode)) return Blad{Czynnosc::nieZwykly, 0, sciezka};
    return OtwartyPlik{std::move(plik), st.st_size};
}

Wynik<void> czytajPlikStanuPoKawalku(const std::string& sciezka,
                                     const std::function<bool(std::string_view)>& kawalek) {
    auto otwarty = otworzZwykly(sciezka, true);
    if (!otwarty) return otwarty.blad();
    const Deskryptor& plik = otwarty->plik;
    constexpr std::int64_t wKawalku = 1 << 20;
    std::string bufor(static_cast<std::size_t>(std::min(otwarty->rozmiar, wKawalku)), '\0');
    for (std::int64_t zostalo = otwarty->rozmiar; zostalo > 0;) {
        const auto chce = static_cast<std::size_t>(std::min(zostalo, wKawalku));
        ssize_t n = ::read(plik.fd(), bufor.data(), chce);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Blad{Czynnosc::czytanie, n < 0 ? errno : 0, sciezka};
        zostalo -= n;
        if (!kawalek(std::string_view(bufor.data(), static_cast<std::size_t>(n)))) break;
    }
    return {};
}

Wynik<ZapisWCalosci> ZapisWCalosci::utworz(const std::string& sciezka) {
    utworzFoldery(folderNadrzedny(sciezka));
    std::string tymczasowy = sciezka + ".XXXXXX";
    int fd = ::mkostemp(tymczasowy.data(), O_CLOEXEC);
    if (fd < 0) return bladSystemu(Czynnosc::tworzenie, tymczasowy);
    return ZapisWCalosci(sciezka, std::move(tymczasowy), fd);
}

ZapisWCalosci::ZapisWCalosci(std::string sciezka, std::string tymczasowy, int fd)
    : sciezka_(std::move(sciezka)), tymczasowy_(std::move(tymczasowy)), fd_(fd) {}

ZapisWCalosci::ZapisWCalosci(ZapisWCalosci&& inny) noexcept
    : sciezka_(std::move(inny.sciezka_)),
      tymczasowy_(std::move(inny.tymczasowy_)),
      fd_(std::exchange(inny.fd_, -1)),
      zakonczony_(inny.zakonczony_),
      blad_(std::move(inny.blad_)) {
    inny.tymczasowy_.clear();
}

ZapisWCalosci& ZapisWCalosci::operator=(ZapisWCalosci&& inny) noexcept {
    if (this != &inny) {
        porzuc();
        sciezka_ = std::move(inny.sciezka_);
        tymczasowy_ = std::exchange(inny.tymczasowy_, std::string());
        fd_ = std::exchange(inny.fd_, -1);
        zakonczony_ = inny.zakonczony_;
        blad_ = std::move(inny.blad_);
    }
    return *this;
}

ZapisWCalosci::~ZapisWCalosci() {
    porzuc();
}

void ZapisWCalosci::porzuc() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!tymczasowy_.empty()) ::unlink(tymczasowy_.c_str());
    tymczasowy_.clear();
}

Wynik<void> ZapisWCalosci::dopisz(std::string_view dane) {
    if (blad_) return *blad_;
    if (fd_ < 0) return Blad{Czynnosc::zapis, EBADF, tymczasowy_};
    if (!zapiszWszystko(fd_, dane)) {
        blad_ = Blad{Czynnosc::zapis, errno != 0 ? errno : EIO, tymczasowy_};
        return *blad_;
    }
    return {};
}

Wynik<void> ZapisWCalosci::zakoncz(mode_t tryb) {
    if (blad_) return *blad_;
    if (fd_ < 0) return Blad{Czynnosc::zapis, EBADF, tymczasowy_};
    bool ok = ::fchmod(fd_, tryb) == 0 && ::fsync(fd_) == 0;
    int e = errno;
    if (::close(std::exchange(fd_, -1)) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        blad_ = Blad{Czynnosc::zapis, e, tymczasowy_};
        return *blad_;
    }
    zakonczony_ = true;
    return {};
}

Wynik<void> ZapisWCalosci::podstaw() {
    if (blad_) return *blad_;
    if (!zakonczony_ || tymczasowy_.empty()) return Blad{Czynnosc::zapis, EBADF, tymczasowy_};
    if (::rename(tymczasowy_.c_str(), sciezka_.c_str()) != 0) {
        blad_ = bladSystemu(Czynnosc::zmianaNazwy, sciezka_);
        return *blad_;
    }
    tymczasowy_.clear();
    return {};
}

}  // namespace zimbrel
