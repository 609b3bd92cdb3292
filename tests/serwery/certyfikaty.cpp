/*
 * Builds a small chain of trust in memory with OpenSSL and writes out the parts a test server and
 * its client need. Two P-256 keys are made, the authority signs itself, and its certificate and
 * key then sign the server's certificate, so the authority has to be finished first. Both
 * certificates come from one helper, which takes a different set of extensions for each role.
 * OpenSSL objects are held in owning handles, so an early return on failure frees what was made.
 * The authority's private key is never written to disk, so nothing more can be signed once the
 * call returns.
 */
#include "tests/serwery/certyfikaty.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>

#include "shared/zwalniacz.h"

namespace zimbrel::testy {
namespace {

using Klucz = Uchwyt<EVP_PKEY, EVP_PKEY_free>;
using Certyfikat = Uchwyt<X509, X509_free>;
using PlikC = Uchwyt<std::FILE, fclose>;

// Adds one X.509 v3 extension given in the configuration syntax ("critical,CA:TRUE").
bool dodajRozszerzenie(X509* cert, X509* wystawca, int nid, const char* wartosc) {
    // The context tells OpenSSL whose keys the values refer to: "hash" is computed from the public
    // key of `cert`, and "keyid:always" is taken from `wystawca`. Both certificates must already
    // hold those parts when this is called.
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, wystawca, cert, nullptr, nullptr, 0);
    X509_EXTENSION* r = X509V3_EXT_conf_nid(nullptr, &ctx, nid, wartosc);
    if (!r) return false;
    // X509_add_ext stores a copy, so the extension is freed here whether or not adding it worked.
    // The -1 appends it at the end.
    bool ok = X509_add_ext(cert, r, -1) == 1;
    X509_EXTENSION_free(r);
    return ok;
}

// A certificate for `klucz` named `nazwa`, signed by `kluczWystawcy` (itself when `wystawca` is
// null).
Certyfikat zrobCertyfikat(EVP_PKEY* klucz, const char* nazwa, long numer, X509* wystawca,
                          EVP_PKEY* kluczWystawcy, bool urzad) {
    Certyfikat c(X509_new());
    if (!c) return nullptr;
    // X.509 versions count from zero, so 2 means version 3, the one that allows extensions.
    X509_set_version(c.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c.get()), numer);
    // Valid from an hour ago, so a clock that runs slightly behind still accepts it. The end is
    // counted from now, which makes the whole span 49 hours.
    X509_gmtime_adj(X509_getm_notBefore(c.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c.get()), 2L * 24 * 3600);
    X509_set_pubkey(c.get(), klucz);
    X509_NAME* n = X509_get_subject_name(c.get());
    X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(nazwa),
                               -1, -1, 0);
    // For the authority `w` is the certificate itself, so its subject name has to be set before it
    // is copied as the issuer's name.
    X509* w = wystawca ? wystawca : c.get();
    X509_set_issuer_name(c.get(), X509_get_subject_name(w));
    // Needed on the authority too: the server's authority key identifier is copied from it, and
    // "keyid:always" fails when the issuer has none.
    bool ok = dodajRozszerzenie(c.get(), w, NID_subject_key_identifier, "hash");
    if (urzad) {
        ok = ok && dodajRozszerzenie(c.get(), w, NID_basic_constraints, "critical,CA:TRUE") &&
             dodajRozszerzenie(c.get(), w, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && dodajRozszerzenie(c.get(), w, NID_authority_key_identifier, "keyid:always") &&
             dodajRozszerzenie(c.get(), w, NID_basic_constraints, "critical,CA:FALSE") &&
             dodajRozszerzenie(c.get(), w, NID_key_usage, "critical,digitalSignature") &&
             dodajRozszerzenie(c.get(), w, NID_ext_key_usage, "serverAuth") &&
             dodajRozszerzenie(c.get(), w, NID_subject_alt_name,
                               "IP:127.0.0.1,IP:::1,DNS:localhost");
    }
    // Signing comes last because the signature covers all fields and extensions set above.
    // X509_sign returns the signature's length, so success is any positive number and not just 1.
    if (!ok || X509_sign(c.get(), kluczWystawcy, EVP_sha256()) <= 0) return nullptr;
    return c;
}

bool zapiszCertyfikat(const std::string& sciezka, X509* c) {
    PlikC f(std::fopen(sciezka.c_str(), "wb"));
    return f && PEM_write_X509(f.get(), c) == 1;
}

// Without a cipher or a passphrase the key is written unencrypted, so nginx can load it with
// nobody there to type one.
bool zapiszKlucz(const std::string& sciezka, EVP_PKEY* k) {
    PlikC f(std::fopen(sciezka.c_str(), "wb"));
    return f && PEM_write_PrivateKey(f.get(), k, nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

}  // namespace

bool zrobCertyfikaty(const std::string& folder, Certyfikaty& wynik) {
    Klucz kluczUrzedu(EVP_EC_gen("P-256"));
    Klucz kluczSerwera(EVP_EC_gen("P-256"));
    if (!kluczUrzedu || !kluczSerwera) return false;
    Certyfikat urzad = zrobCertyfikat(kluczUrzedu.get(), "Zimbrel test authority", 1, nullptr,
                                      kluczUrzedu.get(), true);
    if (!urzad) return false;
    Certyfikat serwer =
        zrobCertyfikat(kluczSerwera.get(), "localhost", 2, urzad.get(), kluczUrzedu.get(), false);
    if (!serwer) return false;
    Certyfikaty c{folder + "/ca.pem", folder + "/serwer.pem", folder + "/serwer-klucz.pem"};
    if (!zapiszCertyfikat(c.ca, urzad.get()) || !zapiszCertyfikat(c.certyfikat, serwer.get()) ||
        !zapiszKlucz(c.klucz, kluczSerwera.get()))
        return false;
    // Assigned only after all three files are written, so on failure the caller's value is left as
    // it was.
    wynik = c;
    return true;
}

}  // namespace zimbrel::testy
