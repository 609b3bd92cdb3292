/*
 * Reads and writes the signed release descriptor: text lines starting with ZIMBREL1 and closed by
 * a podpis line, an ECDSA P-256 signature over the SHA-256 of everything before it. czytajWydanie
 * splits off that last line, has sprawdzPodpis check it and only then lets zastosuj fill a Wydanie
 * line by line. In the other direction czescPodpisanaWydania gives the bytes to sign and
 * tekstWydania appends the signature. Key and signature are kept raw and converted to OpenSSL's
 * forms for each check.
 */
#include "release/wydanie.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include "release/tekst.h"
#include "shared/hex.h"
#include "shared/log.h"
#include "shared/zwalniacz.h"
#include "ustawienia_budowy.h"

namespace zimbrel {
namespace {

using Klucz = Uchwyt<EVP_PKEY, EVP_PKEY_free>;
using KontekstKlucza = Uchwyt<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;

// The P-256 public key of the raw X and Y, or null when they are no point of the curve.
Klucz kluczPubliczny(const KluczWydania& klucz) {
    // One marker byte, then 32 bytes of X and 32 of Y.
    unsigned char punkt[65];
    punkt[0] = 0x04;  // uncompressed point
    std::copy(klucz.begin(), klucz.end(), punkt + 1);
    Uchwyt<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> b(OSSL_PARAM_BLD_new());
    if (!b ||
        !OSSL_PARAM_BLD_push_utf8_string(b.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) ||
        !OSSL_PARAM_BLD_push_octet_string(b.get(), OSSL_PKEY_PARAM_PUB_KEY, punkt, sizeof punkt))
        return nullptr;
    Uchwyt<OSSL_PARAM, OSSL_PARAM_free> p(OSSL_PARAM_BLD_to_param(b.get()));
    KontekstKlucza ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* wynik = nullptr;
    if (!p || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
        EVP_PKEY_fromdata(ctx.get(), &wynik, EVP_PKEY_PUBLIC_KEY, p.get()) <= 0)
        return nullptr;
    // Owned from here on, so the key is freed if the check below turns it down.
    Klucz k(wynik);
    // fromdata takes the point as given; the check makes sure it lies on the curve.
    KontekstKlucza sprawdz(EVP_PKEY_CTX_new_from_pkey(nullptr, k.get(), nullptr));
    if (!sprawdz || EVP_PKEY_public_check(sprawdz.get()) != 1) return nullptr;
    return k;
}

// The DER form of the raw signature r then s (32 bytes each), empty when either is 0.
std::string podpisDer(const std::string& surowy) {
    // EVP_DigestVerify expects an ECDSA signature in DER, not as two fixed halves. The input must
    // hold 64 bytes, which sprawdzPodpis ensures by decoding to that length.
    Uchwyt<ECDSA_SIG, ECDSA_SIG_free> sig(ECDSA_SIG_new());
    if (!sig) return {};
    const auto* b = reinterpret_cast<const unsigned char*>(surowy.data());
    BIGNUM* r = BN_bin2bn(b, 32, nullptr);
    BIGNUM* s = BN_bin2bn(b + 32, 32, nullptr);
    // On success ECDSA_SIG_set0 takes over r and s, so they are freed by hand only on this failing
    // path; BN_free accepts null.
    if (!r || !s || BN_is_zero(r) || BN_is_zero(s) || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return {};
    }
    // A null pointer makes i2d_ECDSA_SIG allocate the buffer, which is then ours to release with
    // OPENSSL_free.
    unsigned char* der = nullptr;
    int n = i2d_ECDSA_SIG(sig.get(), &der);
    if (n <= 0) return {};
    std::string wynik(reinterpret_cast<char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    return wynik;
}

// A digest word: 64 lowercase hexadecimal characters.
bool skrot(std::string_view s) {
    return poprawnyHex(s, 32);
}

bool dlugoscPliku(std::int64_t n) {
    return n >= 1 && n <= najdluzszyPlikWydania;
}

// Applies one line of the signed part (after the first) to `w`.
void zastosuj(std::string_view linia, Wydanie& w) {
    // Lines with an unknown first word or fewer than two words are skipped. A repeated numer, spis
    // or launcher replaces the earlier one, while adres lines add up in order.
    std::vector<std::string_view> s = slowa(linia);
    if (s.size() < 2) return;
    auto slowo = [&s](std::size_t i) { return i < s.size() ? s[i] : std::string_view(); };
    if (s[0] == "numer") {
        w.numer = liczbaSlowa(s[1]);
    } else if (s[0] == "spis") {
        w.spis = std::string(s[1]);
        w.spisIle = liczbaSlowa(slowo(2));
        w.spisSpakowany = liczbaSlowa(slowo(3));
    } else if (s[0] == "launcher") {
        w.launcher = Kawalek{std::string(s[1]), liczbaSlowa(slowo(2)), liczbaSlowa(slowo(3))};
    } else if (s[0] == "adres") {
        w.adresy.emplace_back(s[1]);
    }
}

}  // namespace

const KluczWydania& kluczWydania() {
    // Decoded once, on the first call; C++ makes this initialisation safe between threads.
    static const KluczWydania klucz = [] {
        KluczWydania k{};
        if (auto b = zHex(budowa::kluczWydania, k.size()))
            std::copy(b->begin(), b->end(), k.begin());
        return k;
    }();
    return klucz;
}

std::int64_t liczbaSlowa(std::string_view slowo) {
    // A missing and a malformed number both become 0, which czytajWydanie rejects for the release
    // number and the plain lengths; as a packed length it means stored plain.
    return liczba(slowo).value_or(0);
}

bool sprawdzPodpis(std::string_view wiadomosc, std::string_view podpis, const KluczWydania& klucz) {
    std::optional<std::string> surowy = zHex(podpis, 64);
    if (!surowy) return false;
    std::string der = podpisDer(*surowy);
    if (der.empty()) return false;
    auto k = kluczPubliczny(klucz);
    if (!k) return false;
    Uchwyt<EVP_MD_CTX, EVP_MD_CTX_free> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, k.get()) != 1)
        return false;
    // Only 1 means a match: a mismatch gives 0 and an error may be negative, so a plain truth test
    // would accept errors.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(der.data()),
                            der.size(), reinterpret_cast<const unsigned char*>(wiadomosc.data()),
                            wiadomosc.size()) == 1;
}

std::optional<Wydanie> czytajWydanie(std::string_view dane, const KluczWydania& klucz) {
    if (!poprawneUtf8(dane)) return std::nullopt;
    constexpr std::string_view kZnacznik = "\npodpis ";
    // The last match counts, so an earlier podpis line would belong to the signed text.
    std::size_t lf = dane.rfind(kZnacznik);
    if (lf == std::string_view::npos) return std::nullopt;
    // The line feed before podpis is itself signed. With "ZIMBREL1\nnumer 5\npodpis ..." lf is 16,
    // the signed part is the first 17 bytes and the signature starts at 24.
    std::string_view podpisana = dane.substr(0, lf + 1);
    std::string_view podpis = przytnij(dane.substr(lf + kZnacznik.size()));
    if (!sprawdzPodpis(podpisana, podpis, klucz)) {
        loguj("zły podpis wydania");
        return std::nullopt;
    }
    std::vector<std::string_view> linie = niepusteLinie(podpisana);
    if (linie.empty() || linie[0] != "ZIMBREL1") return std::nullopt;
    Wydanie w;
    for (std::size_t i = 1; i < linie.size(); ++i) zastosuj(linie[i], w);
    if (w.numer < 1 || !skrot(w.spis) || w.launcher.sha.pusty() || !dlugoscPliku(w.spisIle) ||
        !dlugoscPliku(w.launcher.ile))
        return std::nullopt;
    return w;
}

std::optional<Wydanie> czytajWydanie(std::string_view dane) {
    return czytajWydanie(dane, kluczWydania());
}

std::string czescPodpisanaWydania(const Wydanie& w) {
    // Same word order as zastosuj reads: digest, length, packed length.
    auto trojka = [](const std::string& sha, std::int64_t ile, std::int64_t spakowane) {
        return sha + " " + std::to_string(ile) + " " + std::to_string(spakowane);
    };
    // The signature covers these exact bytes, so a change of order, spacing or line ends here
    // gives text that earlier signatures no longer match.
    std::string t = "ZIMBREL1\n";
    t += "numer " + std::to_string(w.numer) + "\n";
    t += "spis " + trojka(w.spis, w.spisIle, w.spisSpakowany) + "\n";
    t += "launcher " + trojka(w.launcher.sha.hex(), w.launcher.ile, w.launcher.spakowane) + "\n";
    for (const auto& a : w.adresy) t += "adres " + a + "\n";
    return t;
}

std::string tekstWydania(const Wydanie& w, const std::string& podpis) {
    return czescPodpisanaWydania(w) + "podpis " + podpis + "\n";
}

}  // namespace zimbrel
