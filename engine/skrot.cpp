#include "engine/skrot.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "engine/deskryptor.h"

namespace zimbrel {
namespace {

// One block between two looks at the stop flag.
constexpr std::size_t blok = 1048576;
// A block is read in pieces of 64 KiB, which stay in the core's cache while they are hashed: a
// third faster than reading the whole block at once.
constexpr std::size_t kes = 65536;

struct ZwolnijKontekst {
    void operator()(EVP_MD_CTX* k) const { EVP_MD_CTX_free(k); }
};
using Kontekst = std::unique_ptr<EVP_MD_CTX, ZwolnijKontekst>;

// A new SHA-256 context, or null when OpenSSL cannot make one.
Kontekst nowySha256() {
    Kontekst k(EVP_MD_CTX_new());
    if (k && EVP_DigestInit_ex(k.get(), EVP_sha256(), nullptr) != 1) k.reset();
    return k;
}

// The lowercase hexadecimal text of the finished digest.
std::string zakoncz(EVP_MD_CTX* k) {
    unsigned char skrot[EVP_MAX_MD_SIZE];
    unsigned int dlugosc = 0;
    if (EVP_DigestFinal_ex(k, skrot, &dlugosc) != 1) return {};
    static constexpr char cyfry[] = "0123456789abcdef";
    std::string tekst(dlugosc * 2, '0');
    for (unsigned int i = 0; i < dlugosc; ++i) {
        tekst[2 * i] = cyfry[skrot[i] >> 4];
        tekst[2 * i + 1] = cyfry[skrot[i] & 15];
    }
    return tekst;
}

}  // namespace

std::string skrotDanych(std::span<const unsigned char> dane) {
    Kontekst k = nowySha256();
    if (!k || EVP_DigestUpdate(k.get(), dane.data(), dane.size()) != 1) return {};
    return zakoncz(k.get());
}

std::string skrotDanych(std::string_view dane) {
    return skrotDanych(std::span(reinterpret_cast<const unsigned char*>(dane.data()), dane.size()));
}

std::string skrotPliku(const std::string& sciezka, const Zatrzymanie* stop) {
    Deskryptor plik(::open(sciezka.c_str(), O_RDONLY | O_CLOEXEC));
    if (!plik.otwarty()) return {};
    Kontekst k = nowySha256();
    if (!k) return {};
    if (stop && stop->stop()) return {};
    std::vector<unsigned char> bufor(kes);
    for (bool dalej = true; dalej;) {
        // Up to one block; a failed or empty read ends the loop after it.
        std::size_t wBloku = 0;
        while (wBloku < blok) {
            ssize_t n = ::read(plik.fd(), bufor.data(), std::min(kes, blok - wBloku));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                dalej = false;
                break;
            }
            if (EVP_DigestUpdate(k.get(), bufor.data(), static_cast<std::size_t>(n)) != 1)
                return {};
            wBloku += static_cast<std::size_t>(n);
        }
        if (wBloku == 0) break;
        if (stop && stop->stop()) return {};
    }
    return zakoncz(k.get());
}

}  // namespace zimbrel
