#include "shared/czytnik_linii.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shared/plik.h"

namespace zimbrel {
namespace {

constexpr std::size_t wBloku = 1 << 20;

}  // namespace

Wynik<CzytnikLinii> CzytnikLinii::otworz(const std::string& sciezka) {
    auto otwarty = otworzZwykly(sciezka, true);
    if (!otwarty) return otwarty.blad();
    return CzytnikLinii(std::move(otwarty->plik));
}

CzytnikLinii::CzytnikLinii(Deskryptor plik) : plik_(std::move(plik)), bufor_(wBloku, '\0') {}

bool CzytnikLinii::doczytaj() {
    if (koniec_) return false;
    // The unread bytes go to the front; a line longer than the buffer grows it.
    if (od_ > 0) {
        std::memmove(bufor_.data(), bufor_.data() + od_, do_ - od_);
        do_ -= od_;
        od_ = 0;
    }
    if (do_ == bufor_.size()) bufor_.resize(bufor_.size() * 2);
    for (;;) {
        ssize_t n = ::read(plik_.fd(), bufor_.data() + do_, bufor_.size() - do_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            koniec_ = true;
            blad_ = n < 0;
            return false;
        }
        do_ += static_cast<std::size_t>(n);
        return true;
    }
}

std::optional<std::string_view> CzytnikLinii::nastepna() {
    for (;;) {
        const char* start = bufor_.data() + od_;
        const void* lf = std::memchr(start, '\n', do_ - od_);
        if (lf) {
            const auto dlugosc = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
            od_ += dlugosc + 1;
            if (dlugosc == 0) continue;
            return std::string_view(start, dlugosc);
        }
        if (!doczytaj()) {
            if (blad_ || od_ == do_) return std::nullopt;
            // The last line, without its LF.
            std::string_view ostatnia(bufor_.data() + od_, do_ - od_);
            od_ = do_;
            return ostatnia;
        }
    }
}

}  // namespace zimbrel
