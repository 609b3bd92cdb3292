#include "tests/fuzz/klucz_testowy.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <memory>

namespace zimbrel::fuzz {
namespace {

// A test key only; it signs nothing outside this folder.
constexpr char kPem[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgLYYTKLYj1YFIdday\n"
    "g9dE8sanNBumwb+yQ6dr2gpOqdyhRANCAAQ0dr2SC4Ql9TDjT7uZKVSssabxwJ2B\n"
    "KBjS9DPf18yK+aerofopxpdXfgnYSK9zXpzwNcL7B4m/jE1lNA/srYha\n"
    "-----END PRIVATE KEY-----\n";

struct UsunKlucz {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

// The private key, read once; it lives as long as the process.
EVP_PKEY* kluczPrywatny() {
    static const std::unique_ptr<EVP_PKEY, UsunKlucz> klucz = [] {
        std::unique_ptr<BIO, void (*)(BIO*)> bio(BIO_new_mem_buf(kPem, -1), BIO_free_all);
        return std::unique_ptr<EVP_PKEY, UsunKlucz>(
            bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    }();
    return klucz.get();
}

}  // namespace

const KluczWydania& kluczTestowy() {
    static const KluczWydania klucz = [] {
        KluczWydania k{};
        unsigned char punkt[65];
        std::size_t n = 0;
        if (kluczPrywatny() &&
            EVP_PKEY_get_octet_string_param(kluczPrywatny(), OSSL_PKEY_PARAM_PUB_KEY, punkt,
                                            sizeof punkt, &n) == 1 &&
            n == sizeof punkt)
            std::copy(punkt + 1, punkt + sizeof punkt, k.begin());
        return k;
    }();
    return klucz;
}

std::string podpiszTestowo(std::string_view wiadomosc) {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t n = 0;
    if (!ctx || !kluczPrywatny() ||
        EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, kluczPrywatny()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &n, nullptr, 0) != 1)
        return {};
    std::string der(n, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(der.data()), &n,
                       reinterpret_cast<const unsigned char*>(wiadomosc.data()),
                       wiadomosc.size()) != 1)
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<ECDSA_SIG, void (*)(ECDSA_SIG*)> sig(
        d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(n)), ECDSA_SIG_free);
    if (!sig) return {};
    unsigned char surowy[64];
    BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), surowy, 32);
    BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), surowy + 32, 32);
    static constexpr char kCyfry[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : surowy) {
        hex += kCyfry[b >> 4];
        hex += kCyfry[b & 15];
    }
    return hex;
}

}  // namespace zimbrel::fuzz
