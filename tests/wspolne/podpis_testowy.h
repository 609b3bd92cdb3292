// Test-side signing of release descriptors with a P-256 key, as the publishing side does it.
#pragma once

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "release/wydanie.h"
#include "shared/hex.h"
#include "shared/zwalniacz.h"
#include "tests/wspolne/tekst_wydania.h"

namespace zimbrel::testy {

// A P-256 key pair: made fresh, or read from a PEM private key (the build's development key).
class KluczTestowy {
  public:
    KluczTestowy() : k_(EVP_EC_gen("P-256")) {}
    explicit KluczTestowy(const std::string& plikPem) {
        if (std::FILE* f = std::fopen(plikPem.c_str(), "rb")) {
            k_.reset(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
            std::fclose(f);
        }
    }

    // Reads a PEM private key held in memory (a fixed test key).
    static KluczTestowy zPem(std::string_view pem) {
        KluczTestowy k(nullptr);
        Uchwyt<BIO, BIO_free_all> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
        if (bio) k.k_.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
        return k;
    }

    bool dziala() const { return k_ != nullptr; }

    // The public half in raw form, X then Y.
    KluczWydania publiczny() const {
        KluczWydania wynik{};
        unsigned char punkt[65];
        std::size_t n = 0;
        if (k_ &&
            EVP_PKEY_get_octet_string_param(k_.get(), OSSL_PKEY_PARAM_PUB_KEY, punkt, sizeof punkt,
                                            &n) == 1 &&
            n == 65)
            std::copy(punkt + 1, punkt + 65, wynik.begin());
        return wynik;
    }

    // The signature of `wiadomosc` (ECDSA, SHA-256) as 128 lowercase hex: r then s.
    std::string podpisz(std::string_view wiadomosc) const {
        Uchwyt<EVP_MD_CTX, EVP_MD_CTX_free> ctx(EVP_MD_CTX_new());
        std::size_t n = 0;
        if (!k_ || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, k_.get()) != 1 ||
            EVP_DigestSign(ctx.get(), nullptr, &n, nullptr, 0) != 1)
            return {};
        std::string der(n, '\0');
        if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(der.data()), &n,
                           reinterpret_cast<const unsigned char*>(wiadomosc.data()),
                           wiadomosc.size()) != 1)
            return {};
        const auto* p = reinterpret_cast<const unsigned char*>(der.data());
        Uchwyt<ECDSA_SIG, ECDSA_SIG_free> sig(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(n)));
        if (!sig) return {};
        unsigned char surowy[64];
        BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), surowy, 32);
        BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), surowy + 32, 32);
        return naHex({reinterpret_cast<const char*>(surowy), sizeof surowy});
    }

    // `podpisana` (ending in LF) followed by its signature line.
    std::string podpisanyTekst(std::string_view podpisana) const {
        return std::string(podpisana) + "podpis " + podpisz(podpisana) + "\n";
    }

  private:
    explicit KluczTestowy(std::nullptr_t) {}

    Uchwyt<EVP_PKEY, EVP_PKEY_free> k_;
};

// A whole descriptor file for `w`, signed with `klucz`.
inline std::string podpisaneWydanie(const Wydanie& w, const KluczTestowy& klucz) {
    return klucz.podpisanyTekst(tekstWydania(w));
}

}  // namespace zimbrel::testy
