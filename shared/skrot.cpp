/*
 * Computes SHA-256 over memory, whole files and ranges of open files, all through one streaming
 * object. Its `ok_` flag carries the state between calls: it goes false at the first OpenSSL
 * failure or once the digest is taken, and from then on adding fails and the result is the empty
 * text. The file readers feed that object piece by piece and look at the stop flag along the way.
 */
#include "shared/skrot.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "shared/deskryptor.h"
#include "shared/hex.h"

namespace zimbrel {
namespace {

// One block between two looks at the stop flag.
constexpr std::size_t blok = 1048576;
// A block is read in pieces of 64 KiB, which stay in the core's cache while they are hashed: a
// third faster than reading the whole block at once.
constexpr std::size_t kes = 65536;

}  // namespace

SkrotStrumienia::SkrotStrumienia() : k_(EVP_MD_CTX_new()) {
    ok_ = k_ && EVP_DigestInit_ex(k_.get(), EVP_sha256(), nullptr) == 1;
}

bool SkrotStrumienia::dodaj(std::span<const unsigned char> dane) {
    // `ok_` is tested first, so after a failure OpenSSL is not called again, least of all with a
    // null context.
    ok_ = ok_ && EVP_DigestUpdate(k_.get(), dane.data(), dane.size()) == 1;
    return ok_;
}

bool SkrotStrumienia::dodaj(std::string_view dane) {
    return dodaj(std::span(reinterpret_cast<const unsigned char*>(dane.data()), dane.size()));
}

std::string SkrotStrumienia::koniec() {
    unsigned char skrot[EVP_MAX_MD_SIZE];
    unsigned int dlugosc = 0;
    if (!ok_ || EVP_DigestFinal_ex(k_.get(), skrot, &dlugosc) != 1) return {};
    // A finished context takes no more data; with the flag down, later calls fail without reaching
    // OpenSSL.
    ok_ = false;
    return naHex({reinterpret_cast<const char*>(skrot), dlugosc});
}

std::string skrotDanych(std::span<const unsigned char> dane) {
    SkrotStrumienia s;
    if (!s.dodaj(dane)) return {};
    return s.koniec();
}

std::string skrotDanych(std::string_view dane) {
    return skrotDanych(std::span(reinterpret_cast<const unsigned char*>(dane.data()), dane.size()));
}

std::string skrotPliku(const std::string& sciezka, const Zatrzymanie* stop) {
    Deskryptor plik(::open(sciezka.c_str(), O_RDONLY | O_CLOEXEC));
    if (!plik.otwarty()) return {};
    SkrotStrumienia s;
    if (!s.dziala()) return {};
    if (stop && stop->stop()) return {};
    std::vector<unsigned char> bufor(kes);
    for (bool dalej = true; dalej;) {
        // Up to one block; a failed or empty read ends the loop after it.
        std::size_t wBloku = 0;
        while (wBloku < blok) {
            // After short reads less than 64 KiB may be left of the block; the smaller request
            // keeps a block from growing past 1 MiB between two looks at the flag.
            ssize_t n = ::read(plik.fd(), bufor.data(), std::min(kes, blok - wBloku));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                dalej = false;
                break;
            }
            if (!s.dodaj(std::span(bufor.data(), static_cast<std::size_t>(n)))) return {};
            wBloku += static_cast<std::size_t>(n);
        }
        // A file of exactly 1048576 bytes comes here with an empty second block and leaves without
        // another look at the flag.
        if (wBloku == 0) break;
        if (stop && stop->stop()) return {};
    }
    return s.koniec();
}

// On false, `s` may already hold part of the range, so its digest is of no use. An `ile` of zero
// or less adds nothing and gives true.
bool dodajZakres(SkrotStrumienia& s, int uchwyt, std::int64_t miejsce, std::int64_t ile,
                 std::vector<unsigned char>& bufor, const Zatrzymanie* stop) {
    constexpr std::int64_t kawalekZakresu = 262144;
    while (ile > 0) {
        if (stop && stop->stop()) return false;
        const auto n = static_cast<std::size_t>(std::min(ile, kawalekZakresu));
        if (bufor.size() < n) bufor.resize(n);
        ssize_t r = ::pread(uchwyt, bufor.data(), n, static_cast<off_t>(miejsce));
        if (r < 0 && errno == EINTR) continue;
        // Zero means the file ended before the range did, which is a failure here, while
        // `skrotPliku` takes it as the normal end.
        if (r <= 0) return false;
        if (!s.dodaj(std::span<const unsigned char>(bufor.data(), static_cast<std::size_t>(r)))) {
            return false;
        }
        miejsce += r;
        ile -= r;
    }
    return true;
}

}  // namespace zimbrel
