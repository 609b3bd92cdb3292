#include "tools/wydaj/klucz.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "release/wydanie.h"
#include "shared/hex.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"
#include "ustawienia_budowy.h"

namespace zimbrel {
namespace {

using testy::FolderTymczasowy;

bool openssl(const std::string& argumenty) {
    return std::system(("openssl " + argumenty + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(KluczTest, CreatesAPrivateKeyFileOnceWithMode0600) {
    FolderTymczasowy f;
    auto hex = utworzKlucz(f / "klucz.pem");
    ASSERT_TRUE(hex) << hex.blad();
    EXPECT_EQ(hex->size(), 128u);
    EXPECT_EQ(hex->find_first_not_of("0123456789abcdef"), std::string::npos);
    struct stat st;
    ASSERT_EQ(::stat((f / "klucz.pem").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(kluczPubliczny(f / "klucz.pem"), *hex);
    // openssl agrees on the key and its public half.
    ASSERT_TRUE(
        openssl("pkey -in " + (f / "klucz.pem") + " -pubout -outform DER -out " + (f / "pub.der")));
    std::string der = testy::czytajPlik(f / "pub.der");
    EXPECT_EQ(naHex(der.substr(der.size() - 64)), *hex);

    std::string pierwszy = testy::czytajPlik(f / "klucz.pem");
    auto drugi = utworzKlucz(f / "klucz.pem");
    ASSERT_FALSE(drugi);
    EXPECT_NE(drugi.blad().find(f / "klucz.pem"), std::string::npos) << drugi.blad();
    EXPECT_NE(drugi.blad().find("already exists"), std::string::npos) << drugi.blad();
    EXPECT_EQ(testy::czytajPlik(f / "klucz.pem"), pierwszy);
    EXPECT_FALSE(utworzKlucz(f / "brak/klucz.pem"));
}

TEST(KluczTest, SignaturesVerifyWithTheProjectsChecker) {
    FolderTymczasowy f;
    auto k = KluczPodpisu::utworz(f / "k.pem");
    ASSERT_TRUE(k) << k.blad();
    for (const std::string& tekst :
         {std::string("ZIMBREL1\nnumer 1\n"), std::string(), std::string(5000, 'q')}) {
        std::string podpis = k->podpisz(tekst);
        ASSERT_EQ(podpis.size(), 128u);
        EXPECT_TRUE(sprawdzPodpis(tekst, podpis, k->publiczny()));
        EXPECT_FALSE(sprawdzPodpis(tekst + "x", podpis, k->publiczny()));
    }
}

TEST(KluczTest, TheBuildsDevelopmentKeyIsUsable) {
    std::string plik = ZIMBREL_KLUCZ_DEWELOPERSKI;
    if (plik.empty()) GTEST_SKIP() << "this build uses a release key given at configure time";
    auto k = KluczPodpisu::wczytaj(plik);
    ASSERT_TRUE(k) << k.blad();
    EXPECT_EQ(k->publicznyHex(), budowa::kluczWydania);
}

TEST(KluczTest, RefusesWhatIsNotAP256PrivateKey) {
    FolderTymczasowy f;
    ASSERT_TRUE(
        openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " + (f / "rsa.pem")));
    ASSERT_TRUE(
        openssl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-384 -out " + (f / "p384.pem")));
    ASSERT_TRUE(openssl("genpkey -algorithm ED25519 -out " + (f / "ed.pem")));
    ASSERT_TRUE(
        openssl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + (f / "p256.pem")));
    ASSERT_TRUE(openssl("pkey -in " + (f / "p256.pem") + " -pubout -out " + (f / "pub.pem")));
    ASSERT_TRUE(openssl("ec -in " + (f / "p256.pem") + " -out " + (f / "sec1.pem")));
    testy::zapiszPlik(f / "smieci.pem",
                      "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    struct Przypadek {
        std::string plik, powod;
    } przypadki[] = {
        {"rsa.pem", "not a P-256"},
        {"p384.pem", "not a P-256"},
        {"ed.pem", "not a P-256"},
        {"pub.pem", "not a PEM private key"},
        {"smieci.pem", "not a PEM private key"},
        {"brak.pem", "cannot open"},
    };
    for (const auto& p : przypadki) {
        auto k = KluczPodpisu::wczytaj(f / p.plik);
        ASSERT_FALSE(k) << p.plik;
        EXPECT_NE(k.blad().find(f / p.plik), std::string::npos) << k.blad();
        EXPECT_NE(k.blad().find(p.powod), std::string::npos) << k.blad();
    }
    auto a = KluczPodpisu::wczytaj(f / "p256.pem");
    auto b = KluczPodpisu::wczytaj(f / "sec1.pem");
    ASSERT_TRUE(a) << a.blad();
    ASSERT_TRUE(b) << b.blad();
    EXPECT_EQ(a->publicznyHex(), b->publicznyHex());
}

}  // namespace
}  // namespace zimbrel
