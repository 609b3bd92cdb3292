#include "tools/wydaj/klucz.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>

#include "shared/hex.h"
#include "shared/zwalniacz.h"

namespace zimbrel {
namespace {

using Bio = Uchwyt<BIO, BIO_free_all>;
using Bn = Uchwyt<BIGNUM, BN_free>;
using KontekstMd = Uchwyt<EVP_MD_CTX, EVP_MD_CTX_free>;
using Podpis = Uchwyt<ECDSA_SIG, ECDSA_SIG_free>;
// The deleter of the shared private key.
using ZwolnijKlucz = Zwalniacz<EVP_PKEY_free>;

// The last OpenSSL error as text, and the error queue emptied.
std::string bladOpenssl() {
    unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (e == 0) return "unknown OpenSSL error";
    char tekst[256];
    ERR_error_string_n(e, tekst, sizeof tekst);
    return tekst;
}

// A big-endian number written into exactly 32 bytes.
bool do32(const BIGNUM* n, unsigned char* cel) {
    return BN_bn2binpad(n, cel, 32) == 32;
}

}  // namespace

std::string KluczPodpisu::publicznyHex() const {
    return naHex({reinterpret_cast<const char*>(publiczny_.data()), publiczny_.size()});
}

std::string KluczPodpisu::podpisz(std::string_view wiadomosc) const {
    KontekstMd md(EVP_MD_CTX_new());
    if (!md || EVP_DigestSignInit(md.get(), nullptr, EVP_sha256(), nullptr, klucz_.get()) != 1)
        return {};
    std::size_t dlugosc = 0;
    auto dane = reinterpret_cast<const unsigned char*>(wiadomosc.data());
    if (EVP_DigestSign(md.get(), nullptr, &dlugosc, dane, wiadomosc.size()) != 1) return {};
    std::string der(dlugosc, '\0');
    if (EVP_DigestSign(md.get(), reinterpret_cast<unsigned char*>(der.data()), &dlugosc, dane,
                       wiadomosc.size()) != 1)
        return {};
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    Podpis podpis(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(dlugosc)));
    if (!podpis) return {};
    unsigned char surowy[64];
    if (!do32(ECDSA_SIG_get0_r(podpis.get()), surowy) ||
        !do32(ECDSA_SIG_get0_s(podpis.get()), surowy + 32))
        return {};
    return naHex({reinterpret_cast<const char*>(surowy), sizeof surowy});
}

WynikKroku<KluczPodpisu> KluczPodpisu::wczytaj(const std::string& plik) {
    ERR_clear_error();
    // "-": the key comes on standard input (from a secret store in CI), read whole once.
    std::string zWejscia;
    if (plik == "-") {
        zWejscia.assign(std::istreambuf_iterator<char>(std::cin), {});
        if (zWejscia.size() > std::size_t{64} * 1024)
            return Porazka{std::string("-: not a PEM private key")};
    }
    Bio we(plik == "-" ? BIO_new_mem_buf(zWejscia.data(), static_cast<int>(zWejscia.size()))
                       : BIO_new_file(plik.c_str(), "r"));
    if (!we) {
        return Porazka{plik + ": cannot open the key: " + std::strerror(errno)};
    }
    EVP_PKEY* surowy = PEM_read_bio_PrivateKey(we.get(), nullptr, nullptr, nullptr);
    if (!surowy) {
        ERR_clear_error();
        return Porazka{plik + ": not a PEM private key"};
    }
    KluczPodpisu k;
    k.klucz_.reset(surowy, ZwolnijKlucz{});
    char grupa[64] = {};
    std::size_t dlugosc = 0;
    if (!EVP_PKEY_is_a(surowy, "EC") ||
        EVP_PKEY_get_utf8_string_param(surowy, OSSL_PKEY_PARAM_GROUP_NAME, grupa, sizeof grupa,
                                       &dlugosc) != 1 ||
        (std::strcmp(grupa, "prime256v1") != 0 && std::strcmp(grupa, "P-256") != 0)) {
        ERR_clear_error();
        return Porazka{plik + ": the key is not a P-256 (prime256v1) EC key"};
    }
    BIGNUM* x = nullptr;
    BIGNUM* y = nullptr;
    int okX = EVP_PKEY_get_bn_param(surowy, OSSL_PKEY_PARAM_EC_PUB_X, &x);
    int okY = EVP_PKEY_get_bn_param(surowy, OSSL_PKEY_PARAM_EC_PUB_Y, &y);
    Bn bx(x), by(y);
    if (okX != 1 || okY != 1 || !do32(bx.get(), k.publiczny_.data()) ||
        !do32(by.get(), k.publiczny_.data() + 32)) {
        return Porazka{plik + ": cannot read the public half of the key: " + bladOpenssl()};
    }
    return k;
}

WynikKroku<KluczPodpisu> KluczPodpisu::utworz(const std::string& plik) {
    ERR_clear_error();
    EVP_PKEY* surowy = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (!surowy) {
        return Porazka{plik + ": cannot make a key pair: " + bladOpenssl()};
    }
    std::shared_ptr<EVP_PKEY> klucz(surowy, ZwolnijKlucz{});
    int fd = ::open(plik.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return Porazka{plik + ": already exists; it is not overwritten"};
        return porazka(bladSystemu(Czynnosc::tworzenie, plik));
    }
    // The mode is 0600 whatever the umask.
    bool zapisane = ::fchmod(fd, 0600) == 0;
    Bio wy(BIO_new_fd(fd, BIO_CLOSE));
    if (!wy) ::close(fd);
    zapisane = zapisane && wy &&
               PEM_write_bio_PrivateKey(wy.get(), klucz.get(), nullptr, nullptr, 0, nullptr,
                                        nullptr) == 1 &&
               BIO_flush(wy.get()) == 1 && ::fsync(fd) == 0;
    wy.reset();
    if (!zapisane) {
        ::unlink(plik.c_str());
        return Porazka{plik + ": cannot write the key: " + bladOpenssl()};
    }
    return wczytaj(plik);
}

WynikKroku<std::string> utworzKlucz(const std::string& plik) {
    auto k = KluczPodpisu::utworz(plik);
    if (!k) return Porazka{k.blad()};
    return k->publicznyHex();
}

WynikKroku<std::string> kluczPubliczny(const std::string& plik) {
    auto k = KluczPodpisu::wczytaj(plik);
    if (!k) return Porazka{k.blad()};
    return k->publicznyHex();
}

}  // namespace zimbrel
