// A published store served by a real nginx and read back by the program's own network client.
#include <gtest/gtest.h>

#include "release/siec.h"
#include "release/spis.h"
#include "release/uklad_magazynu.h"
#include "release/wydanie.h"
#include "tests/serwery/serwer_nginx.h"
#include "tools/wydaj/stanowisko_test.h"

namespace zimbrel {
namespace {

using testy::czytajPlik;
using testy::Stanowisko;

// The plain bytes of an object fetched over the network, checked as the engine checks chunks.
std::optional<std::string> pobierzObiekt(Siec& siec, const std::string& sciezka, std::int64_t ile,
                                         std::int64_t spakowane, const std::string& sha) {
    auto dane = siec.pobierz(sciezka, spakowane > 0 ? spakowane : ile, 2);
    if (dane && spakowane > 0) dane = rozpakuj(*dane, ile);
    if (!dane || static_cast<std::int64_t>(dane->size()) != ile ||
        skrotDanych(std::string_view(*dane)) != sha)
        return std::nullopt;
    return dane;
}

TEST(WydajSiecTest, AClientGetsTheWholeReleaseFromNginx) {
    Stanowisko s;
    auto u = s.ustawienia(3);
    ASSERT_TRUE(wydaj(u).ok());
    testy::SerwerNginx serwer(s.magazyn);
    ASSERT_TRUE(serwer.dziala());

    for (const std::string& adres : {serwer.adresHttps(), serwer.adresHttp()}) {
        Siec siec(UstawieniaSieci{serwer.plikCA()});
        siec.adresy = {adres};
        auto opis = siec.pobierz("wydanie-mac.txt", 65536, 2);
        ASSERT_TRUE(opis) << adres << serwer.bledy();
        auto w = czytajWydanie(*opis, s.klucz->publiczny());
        ASSERT_TRUE(w) << adres;
        EXPECT_EQ(w->numer, 3);
        EXPECT_EQ(w->adresy, u.adresy);

        auto tekst = pobierzObiekt(siec, "spis/" + w->spis + (w->spisSpakowany > 0 ? ".z" : ""),
                                   w->spisIle, w->spisSpakowany, w->spis);
        ASSERT_TRUE(tekst) << adres;
        auto spis = czytajSpis(*tekst);
        ASSERT_TRUE(spis) << adres;
        EXPECT_EQ(spis->size(), 6u);
        for (const auto& [sciezka, p] : *spis) {
            std::string plik;
            for (const auto& k : p.kawalki) {
                auto d = pobierzObiekt(siec, sciezkaKawalka(k), k.ile, k.spakowane, k.sha);
                ASSERT_TRUE(d) << adres << sciezkaKawalka(k);
                plik += *d;
            }
            EXPECT_EQ(skrotDanych(std::string_view(plik)), p.sha) << sciezka;
            EXPECT_EQ(plik, czytajPlik(s.gra + "/" + sciezka)) << sciezka;
        }
        auto program = pobierzObiekt(siec, sciezkaKawalka(w->launcher), w->launcher.ile,
                                     w->launcher.spakowane, w->launcher.sha);
        EXPECT_EQ(program, czytajPlik(s.program)) << adres;
    }
}

}  // namespace
}  // namespace zimbrel
