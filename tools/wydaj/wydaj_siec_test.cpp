// A published store served by a real nginx, read back by the program's own network client and
// installed by the update engine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "engine/aktualizacja.h"
#include "release/siec.h"
#include "release/spis.h"
#include "release/uklad_magazynu.h"
#include "release/wydanie.h"
#include "shared/log.h"
#include "shared/postep.h"
#include "tests/serwery/serwer_nginx.h"
#include "tools/wydaj/historia.h"
#include "tools/wydaj/sprawdzanie.h"
#include "tools/wydaj/sprzatanie.h"
#include "tools/wydaj/stanowisko_test.h"
#include "ustawienia_budowy.h"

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
                auto d = pobierzObiekt(siec, sciezkaKawalka(k), k.ile, k.spakowane, k.sha.hex());
                ASSERT_TRUE(d) << adres << sciezkaKawalka(k);
                plik += *d;
            }
            EXPECT_EQ(skrotDanych(std::string_view(plik)), p.sha) << sciezka;
            EXPECT_EQ(plik, czytajPlik(s.gra + "/" + sciezka)) << sciezka;
        }
        auto program = pobierzObiekt(siec, sciezkaKawalka(w->launcher), w->launcher.ile,
                                     w->launcher.spakowane, w->launcher.sha.hex());
        EXPECT_EQ(program, czytajPlik(s.program)) << adres;
    }
}

// Releases of a small game, published with the build's development key into a store that
// nginx serves, installed by the update engine itself.
class WydaniaDlaSilnikaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        klucz = ZIMBREL_KLUCZ_DEWELOPERSKI;
        if (klucz.empty()) GTEST_SKIP() << "this build trusts no key made here";
        ::mkdir(s.magazyn.c_str(), 0755);
        nginx = std::make_unique<testy::SerwerNginx>(s.magazyn);
        ASSERT_TRUE(nginx->dziala());
        ustawSciezkeLogu(s.f / "zimbrel-start.log");
    }
    void TearDown() override { ustawSciezkeLogu(""); }

    // The game folder of release `n`: files every release shares, one of its own, and a text
    // that ends in its number (so it packs, and its last chunk differs).
    std::string zrodlo(std::int64_t n) {
        std::string g = s.f / ("gra" + std::to_string(n));
        testy::polozPlik(g + "/ZimbrelGra.app/Contents/MacOS/zimbrel-gra",
                         testy::losowe(200000, 1));
        testy::polozPlik(g + "/dane/wspolne.bin", testy::losowe(3 << 20, 2));
        testy::polozPlik(g + "/dane/tekst.txt", testy::tekstowe(1 << 20) + std::to_string(n));
        testy::polozPlik(g + "/dane/wlasny-" + std::to_string(n) + ".bin",
                         testy::losowe(300000, 100 + static_cast<std::uint64_t>(n)));
        return g;
    }

    WynikWydania wydajNumer(std::int64_t n) {
        auto u = s.ustawienia(n);
        u.klucz = klucz;
        u.gra = zrodlo(n);
        u.adresy = {nginx->adresHttps()};
        u.poziom = 1;
        return wydaj(u);
    }

    // Runs the engine on base folder `baza` as a start program that is not the release's, then
    // as the one it fetched; the state of the second run. `numer` gets the installed number.
    Stan zainstaluj(const std::string& baza, std::int64_t* numer = nullptr) {
        testy::zapiszPlik(s.f / "stary-program", "stary program startowy\n");
        UstawieniaSilnika us;
        us.siec.plikCA = nginx->plikCA();
        us.wlasnyProgram = s.f / "stary-program";
        Postep postep;
        Aktualizacja pierwsza(
            baza, {nginx->adresHttps()}, true, [] { return false; }, us);
        Stan st = pierwsza.aktualizuj(false, false, postep);
        if (st != Stan::nowyProgram) return st;
        EXPECT_EQ(czytajPlik(baza + "/program"), czytajPlik(s.program));
        us.wlasnyProgram = baza + "/program";
        Aktualizacja druga(
            baza, {nginx->adresHttps()}, true, [] { return false; }, us);
        st = druga.aktualizuj(false, false, postep);
        if (numer) *numer = druga.numer();
        return st;
    }

    // The game files of base folder `baza`, without the engine's own.
    static std::map<std::string, std::string> gra(const std::string& baza) {
        auto pliki = testy::plikiFolderu(baza + "/gra/");
        pliki.erase(".spis");
        pliki.erase(".stan");
        return pliki;
    }

    Stanowisko s;
    std::string klucz;
    std::unique_ptr<testy::SerwerNginx> nginx;
};

TEST_F(WydaniaDlaSilnikaTest, ADamagedObjectIsWrittenAgainByTheNextRelease) {
    auto w1 = wydajNumer(1);
    ASSERT_TRUE(w1.ok()) << w1.blad;
    // One chunk damaged in place, the start program's object cut in half.
    auto spis = sprawdz(s.magazyn, kluczWydania()).spis;
    ASSERT_TRUE(spis);
    std::string kawalek = s.magazyn + "/" + sciezkaKawalka(spis->at("dane/wspolne.bin").kawalki[1]);
    std::string dane = czytajPlik(kawalek);
    dane[dane.size() / 2] ^= 0x55;
    testy::zapiszPlik(kawalek, dane);
    std::string program = s.magazyn + "/" + sciezkaKawalka(w1.wydanie.launcher);
    std::filesystem::resize_file(program, std::filesystem::file_size(program) / 2);
    ASSERT_FALSE(sprawdz(s.magazyn, kluczWydania()).ok());

    auto w2 = wydajNumer(2);
    ASSERT_TRUE(w2.ok()) << w2.blad;
    EXPECT_EQ(w2.uszkodzone, 2);
    EXPECT_EQ(w2.wydanie.launcher, w1.wydanie.launcher);  // the sizes of the bytes written
    auto wynik = sprawdz(s.magazyn, kluczWydania());
    EXPECT_TRUE(wynik.ok()) << wynik.bledy.front();
    std::int64_t numer = 0;
    EXPECT_EQ(zainstaluj(s.f / "klient", &numer), Stan::gotowe);
    EXPECT_EQ(numer, 2);
    EXPECT_EQ(gra(s.f / "klient"), testy::plikiFolderu(zrodlo(2)));
    // Sound objects are reused, not written again.
    EXPECT_EQ(wydajNumer(3).uszkodzone, 0);
}

// A release that stopped being current a short while ago stays, whatever `zostaw` says: a CDN
// edge may still serve its descriptor.
TEST_F(WydaniaDlaSilnikaTest, PruningKeepsWhatWasCurrentWithinTheGracePeriod) {
    for (std::int64_t n = 1; n <= 3; ++n) ASSERT_TRUE(wydajNumer(n).ok()) << n;
    // Release 1 ended ten days ago (when release 2 went into the history), release 2 an hour ago.
    const auto teraz = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(s.magazyn + "/historia/wydanie-1.txt",
                                     teraz - std::chrono::hours(24 * 20));
    std::filesystem::last_write_time(s.magazyn + "/historia/wydanie-2.txt",
                                     teraz - std::chrono::hours(24 * 10));
    std::filesystem::last_write_time(s.magazyn + "/historia/wydanie-3.txt",
                                     teraz - std::chrono::hours(1));
    auto w = sprzataj(s.magazyn, 0, true, std::chrono::hours(24 * 7));
    ASSERT_TRUE(w.ok()) << w.blad;
    EXPECT_EQ(w.zachowane, (std::vector<std::int64_t>{3, 2}));
    w = sprzataj(s.magazyn, 0, true, std::chrono::hours(24 * 30));
    EXPECT_EQ(w.zachowane, (std::vector<std::int64_t>{3, 2, 1}));
    w = sprzataj(s.magazyn, 0, true, std::chrono::seconds(0));
    EXPECT_EQ(w.zachowane, (std::vector<std::int64_t>{3}));
}

TEST_F(WydaniaDlaSilnikaTest, PruningKeepsTheCurrentAndTheLastReleasesWhole) {
    for (std::int64_t n = 1; n <= 5; ++n) ASSERT_TRUE(wydajNumer(n).ok()) << n;
    auto przed = testy::plikiFolderu(s.magazyn);
    auto proba = sprzataj(s.magazyn, 2, true);
    ASSERT_TRUE(proba.ok()) << proba.blad;
    EXPECT_EQ(testy::plikiFolderu(s.magazyn), przed);  // a dry run removes nothing

    auto w = sprzataj(s.magazyn, 2, false);
    ASSERT_TRUE(w.ok()) << w.blad;
    EXPECT_EQ(w.zachowane, (std::vector<std::int64_t>{5, 4, 3}));
    EXPECT_EQ(w.usuniete, proba.usuniete);
    EXPECT_EQ(w.opisy, 2);
    EXPECT_EQ(w.spisy, 2);
    EXPECT_GE(w.obiekty, 2);  // at least the files of releases 1 and 2 of their own
    EXPECT_GT(w.bajty, 600000);

    // Nothing is left but what the three releases name, and the history of those three.
    std::set<std::string> potrzebne = {"wydanie-mac.txt", "historia/.blokada",
                                       "historia/klucz-publiczny.txt"};
    std::string opis5 = czytajPlik(s.magazyn + "/wydanie-mac.txt");
    for (std::int64_t n : {5, 4, 3}) {
        potrzebne.insert(sciezkaHistorii(n));
        auto r = sprawdzPlikWydania(s.magazyn, sciezkaHistorii(n), kluczWydania());
        ASSERT_TRUE(r.ok()) << n << ": " << r.bledy.front();
        potrzebne.insert(sciezkaSpisu(r.wydanie->spis, r.wydanie->spisSpakowany));
        potrzebne.insert(sciezkaKawalka(r.wydanie->launcher));
        for (const auto& [sciezka, p] : *r.spis)
            for (const auto& k : p.kawalki) potrzebne.insert(sciezkaKawalka(k));
    }
    std::set<std::string> zostalo;
    for (const auto& [sciezka, tresc] : testy::plikiFolderu(s.magazyn)) zostalo.insert(sciezka);
    EXPECT_EQ(zostalo, potrzebne);

    // Each kept release, announced in turn, installs from scratch through the engine.
    for (std::int64_t n : {5, 4, 3}) {
        testy::zapiszPlik(s.magazyn + "/wydanie-mac.txt",
                          czytajPlik(s.magazyn + "/" + sciezkaHistorii(n)));
        std::string baza = s.f / ("klient" + std::to_string(n));
        std::int64_t numer = 0;
        EXPECT_EQ(zainstaluj(baza, &numer), Stan::gotowe) << n;
        EXPECT_EQ(numer, n);
        EXPECT_EQ(gra(baza), testy::plikiFolderu(zrodlo(n))) << n;
    }
    testy::zapiszPlik(s.magazyn + "/wydanie-mac.txt", opis5);
    // Pruning again frees nothing more.
    auto znowu = sprzataj(s.magazyn, 2, false);
    EXPECT_TRUE(znowu.ok() && znowu.usuniete.empty()) << znowu.blad;
}

TEST_F(WydaniaDlaSilnikaTest, RollingBackGivesAClientTheEarlierFilesUnderTheNewNumber) {
    for (std::int64_t n = 1; n <= 5; ++n) ASSERT_TRUE(wydajNumer(n).ok()) << n;
    std::string baza = s.f / "klient";
    std::int64_t numer = 0;
    ASSERT_EQ(zainstaluj(baza, &numer), Stan::gotowe);
    ASSERT_EQ(numer, 5);

    // The command itself, as a publisher runs it.
    std::string polecenie = std::string(ZIMBREL_BUDOWA) + "/zimbrel-wydaj przywroc --klucz " +
                            klucz + " --z 3 --numer 6 " + s.magazyn + " >" + (s.f / "wyjscie") +
                            " 2>&1 </dev/null";
    ASSERT_EQ(std::system(polecenie.c_str()), 0) << czytajPlik(s.f / "wyjscie");
    EXPECT_NE(czytajPlik(s.f / "wyjscie").find("published release 6"), std::string::npos);
    auto opis = czytajWydanie(czytajPlik(s.magazyn + "/wydanie-mac.txt"), kluczWydania());
    ASSERT_TRUE(opis);
    auto trzy = czytajWydanie(czytajPlik(s.magazyn + "/" + sciezkaHistorii(3)), kluczWydania());
    ASSERT_TRUE(trzy);
    EXPECT_EQ(opis->numer, 6);
    EXPECT_EQ(opis->spis, trzy->spis);
    EXPECT_EQ(opis->launcher, trzy->launcher);

    EXPECT_EQ(zainstaluj(baza, &numer), Stan::gotowe);
    EXPECT_EQ(numer, 6);
    EXPECT_EQ(gra(baza), testy::plikiFolderu(zrodlo(3)));
    // The store checks out, its history included.
    for (const auto& plik : plikiDoSprawdzenia(s.magazyn, true)) {
        auto r = sprawdzPlikWydania(s.magazyn, plik, kluczWydania());
        EXPECT_TRUE(r.ok()) << plik << ": " << r.bledy.front();
    }
}

}  // namespace
}  // namespace zimbrel
