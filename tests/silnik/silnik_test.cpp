// The update engine against real servers: nginx over HTTPS for the normal paths, the
// fault-injecting server where a fault is needed, releases made by the publishing tool.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "engine/aktualizacja.h"
#include "engine/kawalki.h"
#include "platform/watki_procesu.h"
#include "release/uklad_magazynu.h"
#include "shared/log.h"
#include "shared/skrot.h"
#include "shared/watki.h"
#include "tests/serwery/serwer_nginx.h"
#include "tests/serwery/serwer_usterek.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/gniazdo_lokalne.h"
#include "tests/wspolne/linie_logu.h"
#include "tests/wspolne/losowe.h"
#include "tests/wspolne/pliki.h"
#include "tests/wspolne/proces_potomny.h"
#include "tests/wspolne/sterownik.h"
#include "tests/wspolne/wydanie_testowe.h"
#include "tools/wydaj/klucz.h"
#include "tools/wydaj/teksty.h"
#include "tools/wydaj/wydawca.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;
using testy::czytajPlik;
using testy::FolderTymczasowy;
using testy::ileLiniiLogu;
using testy::losowe;
using testy::Odpowiedz;
using testy::plikiFolderu;
using testy::polozPlik;
using testy::SerwerNginx;
using testy::SerwerUsterek;
using testy::zapiszPlik;

const std::string exe = "ZimbrelGra.app/Contents/MacOS/zimbrel-gra";

// A game source folder, a store published from it, a data folder for the engine, and the
// start program the engine believes it runs as.
class SilnikTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(ZIMBREL_KLUCZ_DEWELOPERSKI).empty()) {
            GTEST_SKIP() << "this build trusts no key made here";
        }
        zrodlo = tmp / "zrodlo/";
        magazyn = tmp / "magazyn";
        dane = tmp / "dane";
        wlasny = tmp / "Zimbrel";
        fs::create_directories(magazyn);
        zapiszPlik(wlasny, "program startowy 1\n");
        ustawSciezkeLogu(dane + "/zimbrel-start.log");
        fs::create_directories(dane);
        nginx = std::make_unique<SerwerNginx>(magazyn);
        ASSERT_TRUE(nginx->dziala());
        ustawienia.siec.plikCA = nginx->plikCA();
        ustawienia.wlasnyProgram = wlasny;
    }
    void TearDown() override { ustawSciezkeLogu(""); }

    void poloz(const std::string& p, const std::string& tresc) { polozPlik(zrodlo + p, tresc); }
    void zrodloStandardowe() {
        poloz(exe, "#!/bin/sh\necho gra\n");
        poloz("data/duzy.pak", losowe(3 << 20, 1));
        poloz("data/maly.txt", "maly plik\n");
        std::string tekst;
        for (int i = 0; i < 20000; ++i) tekst += "wiersz " + std::to_string(i % 97) + "\n";
        poloz("data/tekst.txt", tekst);  // packs well: served as a ".z" chunk
        poloz("usuwany/plik.txt", "do usuniecia\n");
        poloz("pusty", "");
    }
    WynikWydania wydajZrodlo(std::int64_t numer, const std::string& program = {},
                             bool wymus = false) {
        UstawieniaWydania u = testy::ustawieniaTestowe(zrodlo, program.empty() ? wlasny : program,
                                                       numer, {nginx->adresHttps()}, magazyn);
        u.wymusNumer = wymus;
        WynikWydania w = wydaj(u);
        EXPECT_TRUE(w.ok()) << w.blad;
        return w;
    }
    std::unique_ptr<Aktualizacja> silnik(std::vector<std::string> adresy) {
        return std::make_unique<Aktualizacja>(
            dane, std::move(adresy), true, [this] { return graDziala(); }, ustawienia);
    }
    Stan uruchom(const std::string& adres, bool napraw = false, bool bezProgramu = false) {
        return silnik({adres})->aktualizuj(napraw, bezProgramu, postep);
    }
    // The game folder holds exactly the source's files.
    void zgodnyZeZrodlem() {
        auto gra = plikiFolderu(dane + "/gra/");
        gra.erase(".spis");
        gra.erase(".stan");
        EXPECT_EQ(gra, plikiFolderu(zrodlo));
    }
    // Request targets nginx finished since the last call, once a request of our own came back
    // after them.
    std::vector<std::string> noweZadania() {
        std::string znak = "znak-" + std::to_string(++znaki);
        nginx->dodajPlik(znak, "x");
        Siec siec(ustawienia.siec);
        siec.adresy = {nginx->adresHttps()};
        EXPECT_TRUE(siec.pobierz(znak, 1, 1));
        std::vector<std::string> wszystkie;
        for (int i = 0; i < 200; ++i) {
            wszystkie = nginx->zadania();
            if (std::find(wszystkie.begin(), wszystkie.end(), "/" + znak) != wszystkie.end()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<std::string> nowe;
        for (std::size_t i = widziane; i < wszystkie.size(); ++i) {
            if (wszystkie[i] != "/" + znak) nowe.push_back(wszystkie[i]);
        }
        widziane = wszystkie.size();
        return nowe;
    }
    static std::vector<std::string> kawalki(const std::vector<std::string>& zadania) {
        std::vector<std::string> k;
        for (const auto& z : zadania) {
            if (z.starts_with("/k/")) k.push_back(z);
        }
        return k;
    }
    // Serves a copy of the store from the fault-injecting server.
    void wgraj(SerwerUsterek& s) {
        for (const auto& [p, t] : plikiFolderu(magazyn))
            s.ustaw("/" + p, Odpowiedz::zwykla(200, t));
    }
    std::string log() { return czytajPlik(dane + "/zimbrel-start.log"); }

    FolderTymczasowy tmp;
    std::string zrodlo, magazyn, dane, wlasny;
    std::unique_ptr<SerwerNginx> nginx;
    UstawieniaSilnika ustawienia;
    std::function<bool()> graDziala = [] { return false; };
    Postep postep;
    int znaki = 0;
    std::size_t widziane = 0;
};

// The manifest a store holds for a published release.
Spis spisWydania(const std::string& magazyn, const WynikWydania& w) {
    std::string sciezka = magazyn + "/spis/" + w.wydanie.spis;
    std::string tekst = w.wydanie.spisSpakowany > 0
                            ? *rozpakuj(czytajPlik(sciezka + ".z"), w.wydanie.spisIle)
                            : czytajPlik(sciezka);
    return *czytajSpis(tekst);
}

TEST_F(SilnikTest, FirstInstallationThenAnUpdateFetchesOnlyMissingChunks) {
    zrodloStandardowe();
    WynikWydania w1 = wydajZrodlo(1);
    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    zgodnyZeZrodlem();
    auto zadania = noweZadania();
    Spis s1 = spisWydania(magazyn, w1);
    std::set<std::string> wszystkieKawalki;
    for (const auto& [p, f] : s1) {
        for (const auto& k : f.kawalki) wszystkieKawalki.insert("/" + sciezkaKawalka(k));
    }
    auto k1 = kawalki(zadania);
    EXPECT_EQ(std::set<std::string>(k1.begin(), k1.end()), wszystkieKawalki);
    EXPECT_EQ(k1.size(), wszystkieKawalki.size());
    EXPECT_EQ(ileLiniiLogu(log(), "gra gotowa, wydanie 1"), 1);
    struct stat s {};
    ASSERT_EQ(::stat((dane + "/gra/" + exe).c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0755u);
    // The release's addresses are remembered and tried before the configured one.
    Aktualizacja a(dane, {"https://inny.example/aktualizacje/"}, false, [] { return false; });
    EXPECT_EQ(a.numer(), 1);
    EXPECT_EQ(a.adresy(), (std::vector<std::string>{nginx->adresHttps(),
                                                    "https://inny.example/aktualizacje/"}));

    // Change the middle of the large file, add a file, drop a folder's only file.
    std::string duzy = czytajPlik(zrodlo + "data/duzy.pak");
    duzy.replace(1500000, 1000, losowe(1000, 2));
    poloz("data/duzy.pak", duzy);
    poloz("data/nowy.bin", losowe(300000, 3));
    fs::remove(zrodlo + "usuwany/plik.txt");
    WynikWydania w2 = wydajZrodlo(2);
    Spis s2 = spisWydania(magazyn, w2);
    std::set<std::string> oczekiwane;
    for (const auto& [p, f] : s2) {
        std::set<Skrot> stare;
        if (s1.contains(p) && s1.at(p).sha == f.sha) continue;
        if (s1.contains(p) && s1.at(p).kawalki.size() >= 2) {
            for (const auto& k : s1.at(p).kawalki) stare.insert(k.sha);
        }
        for (const auto& k : f.kawalki) {
            if (!stare.contains(k.sha)) oczekiwane.insert("/" + sciezkaKawalka(k));
        }
    }
    ASSERT_GE(s1.at("data/duzy.pak").kawalki.size(), 2u);
    ASSERT_GT(s1.at("data/tekst.txt").kawalki.at(0).spakowane, 0);
    ASSERT_LT(oczekiwane.size(), s2.at("data/duzy.pak").kawalki.size() + 1);

    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    zgodnyZeZrodlem();
    EXPECT_TRUE(fs::is_directory(dane + "/gra/usuwany"));
    auto k2 = kawalki(noweZadania());
    EXPECT_EQ(std::set<std::string>(k2.begin(), k2.end()), oczekiwane);
    EXPECT_EQ(k2.size(), oczekiwane.size());
    EXPECT_EQ(silnik({})->numer(), 2);
    EXPECT_EQ(
        ileLiniiLogu(log(), "wydanie 2: plików 2, kawałków " + std::to_string(oczekiwane.size())),
        1);
}

// A first installation of many chunks holds no more threads than one per core and a few: the
// run's, the transport's lanes and the workers.
// A first installation of many chunks under a rate cap: every request in flight shares it, none
// is given up as silent or too slow, and the game arrives whole.
TEST_F(SilnikTest, AFirstInstallationUnderARateCap) {
    poloz(exe, "#!/bin/sh\necho gra\n");
    for (int i = 0; i < 200; ++i) poloz("dane/plik" + std::to_string(i), losowe(20000, 70 + i));
    poloz("data/duzy.pak", losowe(6 << 20, 2));
    wydajZrodlo(1);
    ustawienia.siec.najwyzejNaSekunde = 4'000'000;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    const double sekund =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    zgodnyZeZrodlem();
    EXPECT_GE(sekund, 1.2);  // 10 MB of random bytes cannot come faster than the cap
    const std::string log = czytajPlik(dane + "/zimbrel-start.log");
    EXPECT_EQ(log.find(": curl "), std::string::npos) << log;
}

TEST_F(SilnikTest, AFirstInstallationHoldsAThreadPerCoreAndAFew) {
    poloz(exe, "#!/bin/sh\necho gra\n");
    for (int i = 0; i < 400; ++i) poloz("dane/plik" + std::to_string(i), losowe(20000, 50 + i));
    poloz("data/duzy.pak", losowe(12 << 20, 1));
    wydajZrodlo(1);
    const std::size_t przed = platforma::watkiProcesu();
    ASSERT_GT(przed, 0u);
    std::atomic<bool> koniec{false};
    std::atomic<std::size_t> najwiecej{0};
    std::thread probki([&] {
        while (!koniec) {
            najwiecej = std::max<std::size_t>(najwiecej, platforma::watkiProcesu());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    auto a = silnik({nginx->adresHttps()});
    EXPECT_EQ(a->aktualizuj(false, true, postep), Stan::gotowe);
    koniec = true;
    probki.join();
    zgodnyZeZrodlem();
    // Beside the test's own threads and the sampler: the lanes (at most 2), one worker per
    // core, and a reader of a copy checked from the disk.
    EXPECT_LE(najwiecej.load(), przed + 1 + rdzenie() + 4) << "cores " << rdzenie();
    EXPECT_GT(najwiecej.load(), przed + 1);
}

// The state files hold exactly these bytes, whichever way a run wrote them: ".spis" the
// store's manifest text, ".stan" its header, the release's addresses and one record per file
// in path order, with the size and time the file system reports.
TEST_F(SilnikTest, TheStateFilesHoldTheirBytes) {
    zrodloStandardowe();
    auto sprawdz = [&](const WynikWydania& w, const char* kiedy) {
        const std::string sciezka = magazyn + "/spis/" + w.wydanie.spis;
        const std::string spis = w.wydanie.spisSpakowany > 0
                                     ? *rozpakuj(czytajPlik(sciezka + ".z"), w.wydanie.spisIle)
                                     : czytajPlik(sciezka);
        EXPECT_EQ(czytajPlik(dane + "/gra/.spis"), spis) << kiedy;
        std::string stan =
            "ZBSTAN1 " + std::to_string(w.wydanie.numer) + " " + w.wydanie.spis + "\n";
        for (const auto& a : w.wydanie.adresy) stan += "adres " + a + "\n";
        const Spis mapa = *czytajSpis(spis);
        for (const auto& [p, plik] : mapa) {
            struct stat st {};
            EXPECT_EQ(::stat((dane + "/gra/" + p).c_str(), &st), 0) << p;
            stan += "f " + std::to_string(st.st_size) + " " +
                    std::to_string(st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec) + " " + p +
                    "\n";
        }
        EXPECT_EQ(czytajPlik(dane + "/gra/.stan"), stan) << kiedy;
        zgodnyZeZrodlem();  // and nothing else lies in the game folder
    };
    const WynikWydania w1 = wydajZrodlo(1);
    ASSERT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    sprawdz(w1, "after the first installation");
    const WynikWydania w2 = wydajZrodlo(2);
    ASSERT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    sprawdz(w2, "after a new number over the same manifest");
    poloz("data/maly.txt", "inny maly plik\n");
    const WynikWydania w3 = wydajZrodlo(3);
    ASSERT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    sprawdz(w3, "after an update");
    ASSERT_EQ(uruchom(nginx->adresHttps(), true), Stan::gotowe);
    sprawdz(w3, "after a repair");
}

TEST_F(SilnikTest, NewNumberSameManifestAndAnOlderRelease) {
    zrodloStandardowe();
    wydajZrodlo(1);
    ASSERT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    noweZadania();
    auto slad = sladPliku(dane + "/gra/data/duzy.pak");

    // Same files, higher number: the state is rewritten, the files stay as they are.
    wydajZrodlo(5);
    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    EXPECT_EQ(noweZadania(), std::vector<std::string>{"/wydanie-mac.txt"});
    EXPECT_EQ(silnik({})->numer(), 5);
    EXPECT_EQ(sladPliku(dane + "/gra/data/duzy.pak"), slad);
    std::string stan = czytajPlik(dane + "/gra/.stan");
    // The same release again: nothing is rewritten, not even the state.
    auto zapisany = sladPliku(dane + "/gra/.stan");
    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    EXPECT_EQ(sladPliku(dane + "/gra/.stan"), zapisany);

    // The server goes back to release 3, which names another start program: logged, the
    // installed release stays and is not saved, and the older release's program is not fetched.
    std::string inny = tmp / "Zimbrel-3";
    zapiszPlik(inny, losowe(100000, 4));
    WynikWydania w3 = wydajZrodlo(3, inny, true);
    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    EXPECT_EQ(ileLiniiLogu(log(), "serwer podał starsze wydanie 3, zostaje 5"), 1);
    EXPECT_EQ(czytajPlik(dane + "/gra/.stan"), stan);
    auto poStarszym = noweZadania();
    EXPECT_EQ(
        std::count(poStarszym.begin(), poStarszym.end(), "/" + sciezkaKawalka(w3.wydanie.launcher)),
        0);
    EXPECT_FALSE(fs::exists(dane + "/program"));
    // ...and with a touched file it is verified against the installed manifest and saved.
    struct utimbuf czas {
        1000000000, 1000000000
    };
    ASSERT_EQ(::utime((dane + "/gra/data/maly.txt").c_str(), &czas), 0);
    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    EXPECT_EQ(kawalki(noweZadania()).size(), 0u);
    EXPECT_EQ(silnik({})->numer(), 5);
    EXPECT_TRUE(silnik({})->sladyZgodne());
}

// An update whose every chunk lies in the old file already downloads nothing and logs no
// download line: the large file is cut at one of its chunk boundaries.
TEST_F(SilnikTest, AnUpdateFoundWholeOnTheDiskDownloadsNothing) {
    zrodloStandardowe();
    WynikWydania w1 = wydajZrodlo(1);
    ASSERT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    noweZadania();
    const Kawalki kawalki1 = spisWydania(magazyn, w1).at("data/duzy.pak").kawalki;
    ASSERT_GE(kawalki1.size(), 3u);
    std::int64_t granica = kawalki1[0].ile + kawalki1[1].ile;
    poloz("data/duzy.pak", czytajPlik(zrodlo + "data/duzy.pak").substr(0, granica));
    WynikWydania w2 = wydajZrodlo(2);
    ASSERT_EQ(spisWydania(magazyn, w2).at("data/duzy.pak").kawalki.size(), 2u);

    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    zgodnyZeZrodlem();
    EXPECT_EQ(kawalki(noweZadania()).size(), 0u);
    EXPECT_EQ(ileLiniiLogu(log(), "wydanie 2: "), 0);
    EXPECT_EQ(ileLiniiLogu(log(), "gra gotowa, wydanie 2"), 1);
}

TEST_F(SilnikTest, OfflineAgainstAClosedPort) {
    zrodloStandardowe();
    wydajZrodlo(1);
    std::string zamkniety = "http://127.0.0.1:" + std::to_string(nginx->portHttp()) + "/";
    ASSERT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    nginx->zatrzymaj();  // its ports stay reserved and refuse connections
    EXPECT_EQ(uruchom(zamkniety), Stan::brakSieciAleMozna);
    EXPECT_EQ(uruchom(zamkniety, true), Stan::gotowe);  // repair from the intact local files
    zapiszPlik(dane + "/gra/data/maly.txt", "MALY PLIK\n");
    EXPECT_EQ(uruchom(zamkniety), Stan::brakSieci);
    fs::remove_all(dane + "/gra");
    EXPECT_EQ(uruchom(zamkniety), Stan::brakSieci);
}

// A descriptor trickled at a few bytes a second is abandoned once the idle limit passes, as a
// silent one is: the run ends as without network.
TEST_F(SilnikTest, ATrickleIsAbandonedAsASilence) {
    zrodloStandardowe();
    wydajZrodlo(1);
    ASSERT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    SerwerUsterek lustro;
    ASSERT_TRUE(lustro.dziala());
    wgraj(lustro);
    Odpowiedz kroplami = Odpowiedz::zwykla(200, czytajPlik(magazyn + "/wydanie-mac.txt"));
    kroplami.kroplaMs = 100;
    lustro.ustaw("/wydanie-mac.txt", kroplami);
    ustawienia.siec.sekundyBezDanych = 2;
    EXPECT_EQ(uruchom(lustro.adres()), Stan::brakSieciAleMozna);
    EXPECT_EQ(lustro.ile("/wydanie-mac.txt"), 2);
    EXPECT_EQ(ileLiniiLogu(log(), lustro.adres() + "wydanie-mac.txt: curl 28"), 2);
}

// Sets a variable of the process environment for the life of the object.
class ZmiennaSrodowiska {
  public:
    ZmiennaSrodowiska(const char* nazwa, const std::string& wartosc) : nazwa_(nazwa) {
        ::setenv(nazwa, wartosc.c_str(), 1);
    }
    ~ZmiennaSrodowiska() { ::unsetenv(nazwa_); }
    ZmiennaSrodowiska(const ZmiennaSrodowiska&) = delete;
    ZmiennaSrodowiska& operator=(const ZmiennaSrodowiska&) = delete;

  private:
    const char* nazwa_;
};

// With a proxy in the environment, loopback and local names are still reached directly; only
// the remote address goes to the proxy.
TEST_F(SilnikTest, LocalAddressesNeverGoThroughAProxy) {
    SerwerUsterek posrednik;
    ASSERT_TRUE(posrednik.dziala());
    ZmiennaSrodowiska http("http_proxy", posrednik.adres());
    ZmiennaSrodowiska https("https_proxy", posrednik.adres());
    const std::string port = ":" + std::to_string(nginx->portHttp()) + "/";
    EXPECT_EQ(silnik({"http://127.0.0.2" + port, "http://zimbrel-lokalny" + port,
                      "http://zimbrel.local" + port, "https://zimbrel.example/"})
                  ->aktualizuj(false, false, postep),
              Stan::brakSieci);
    EXPECT_EQ(posrednik.zadania(),
              (std::vector<std::string>{"zimbrel.example:443", "zimbrel.example:443"}));
}

// A replayed older descriptor is refused even when the state file is gone, as it is while new
// files move into place: the highest number accepted is kept apart from it.
TEST_F(SilnikTest, ReplayedOlderDescriptorWithTheStateGone) {
    zrodloStandardowe();
    wydajZrodlo(1);
    std::string stary = czytajPlik(magazyn + "/wydanie-mac.txt");
    ASSERT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    poloz("data/maly.txt", "wydanie drugie\n");
    wydajZrodlo(2);
    ASSERT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);

    fs::remove(dane + "/gra/.stan");
    zapiszPlik(magazyn + "/wydanie-mac.txt", stary);
    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    EXPECT_EQ(ileLiniiLogu(log(), "serwer podał starsze wydanie 1, zostaje 2"), 1);
    zgodnyZeZrodlem();
    EXPECT_EQ(czytajPlik(dane + "/gra/data/maly.txt"), "wydanie drugie\n");
}

// A signed descriptor numbered 0 is no release: the run ends as one without network.
TEST_F(SilnikTest, ReleaseNumberZeroIsNoRelease) {
    zrodloStandardowe();
    WynikWydania w = wydajZrodlo(1);
    ASSERT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    auto klucz = KluczPodpisu::wczytaj(ZIMBREL_KLUCZ_DEWELOPERSKI);
    ASSERT_TRUE(klucz);
    Wydanie zero = w.wydanie;
    zero.numer = 0;
    nginx->dodajPlik("wydanie-mac.txt", tekstWydania(zero, *klucz));
    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::brakSieciAleMozna);
    EXPECT_EQ(silnik({})->numer(), 1);
}

// A stop while the files are verified ends the run as one without network, with no state
// written.
TEST_F(SilnikTest, StopDuringVerificationEndsBrakSieci) {
    poloz("duzy.bin", std::string(std::size_t{96} << 20, 'a'));
    wydajZrodlo(1);
    ASSERT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    fs::remove(dane + "/gra/.stan");  // no fingerprints: every file is read
    auto a = silnik({nginx->adresHttps()});
    postep.ustawA(0);  // the installation ended in phase 3 too
    auto wynik =
        std::async(std::launch::async, [&] { return a->aktualizuj(false, false, postep); });
    while (postep.a() != 3 &&
           wynik.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        std::this_thread::yield();
    }
    a->siec.ustawStop(true);
    EXPECT_EQ(wynik.get(), Stan::brakSieci);
    EXPECT_FALSE(fs::exists(dane + "/gra/.stan"));
}

// A file changed while the run downloads another keeps the fingerprint it had when it was
// judged, so the next run checks it again instead of trusting it.
TEST_F(SilnikTest, AFileChangedDuringTheRunIsCheckedAgain) {
    poloz("a.txt", "pierwotna tresc\n");
    poloz("b.bin", losowe(5000, 1));
    wydajZrodlo(1);
    ASSERT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    poloz("b.bin", losowe(5000, 2));
    WynikWydania w = wydajZrodlo(2);
    SerwerUsterek usterek;
    ASSERT_TRUE(usterek.dziala());
    wgraj(usterek);
    std::string kawalek = "/" + sciezkaKawalka(spisWydania(magazyn, w).at("b.bin").kawalki.at(0));
    Odpowiedz zwloka = Odpowiedz::zwykla(200, czytajPlik(magazyn + kawalek));
    zwloka.zwlokaMs = 1000;
    usterek.ustaw(kawalek, zwloka);

    auto wynik = std::async(std::launch::async, [&] { return uruchom(usterek.adres()); });
    for (int i = 0; i < 1000 && usterek.ile(kawalek) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(usterek.ile(kawalek), 1);
    zapiszPlik(dane + "/gra/a.txt", "zmieniona tresc\n");  // the same size
    EXPECT_EQ(wynik.get(), Stan::gotowe);
    EXPECT_FALSE(silnik({})->sladyZgodne());
    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    zgodnyZeZrodlem();
    EXPECT_TRUE(silnik({})->sladyZgodne());
}

// The fault server serves the store; chunks of many small files, all answered slowly except the
// first, which is damaged.
class UsterkaTest : public SilnikTest {
  protected:
    void SetUp() override {
        SilnikTest::SetUp();
        if (IsSkipped()) return;
        for (int i = 0; i < 30; ++i) {
            poloz("m/" + std::to_string(100 + i), losowe(1000, static_cast<unsigned>(i)));
        }
        w = wydajZrodlo(1);
        spis = spisWydania(magazyn, w);
        ASSERT_TRUE(usterek.dziala());
        wgraj(usterek);
        pierwszy = spis.at("m/100").kawalki.at(0);
        sciezka = "/" + sciezkaKawalka(pierwszy);
        for (const auto& [p, f] : spis) {
            if (p == "m/100") continue;
            std::string s = "/" + sciezkaKawalka(f.kawalki.at(0));
            auto o = Odpowiedz::zwykla(200, czytajPlik(magazyn + s));
            o.zwlokaMs = 100;
            usterek.ustaw(s, o);
        }
    }
    WynikWydania w;
    Spis spis;
    SerwerUsterek usterek;
    Kawalek pierwszy;
    std::string sciezka;
};

TEST_F(UsterkaTest, DamagedChunkRightOnTheSecondTry) {
    std::string dobry = czytajPlik(magazyn + sciezka);
    usterek.ustaw(sciezka, {Odpowiedz::zwykla(200, std::string(dobry.size(), 'x')),
                            Odpowiedz::zwykla(200, dobry)});
    EXPECT_EQ(uruchom(usterek.adres()), Stan::gotowe);
    zgodnyZeZrodlem();
    EXPECT_EQ(ileLiniiLogu(log(), "uszkodzony kawałek "), 1);
    EXPECT_EQ(ileLiniiLogu(log(), "uszkodzony kawałek " + pierwszy.sha.hex()), 1);
    EXPECT_EQ(usterek.ile(sciezka), 2);
}

TEST_F(UsterkaTest, ThreeDamagedAnswersAbandonTheQueue) {
    usterek.ustaw(sciezka, Odpowiedz::zwykla(200, std::string(rozmiarPobrania(pierwszy), 'x')));
    EXPECT_EQ(uruchom(usterek.adres()), Stan::brakSieci);
    EXPECT_EQ(ileLiniiLogu(log(), "uszkodzony kawałek " + pierwszy.sha.hex()), 3);
    EXPECT_EQ(usterek.ile(sciezka), 3);
    int kawalkow = 0;
    for (const auto& z : usterek.zadania()) kawalkow += z.starts_with("/k/");
    EXPECT_LT(kawalkow, 20);  // the threads took at most the task they held
    EXPECT_FALSE(fs::exists(dane + "/gra/.stan"));
    EXPECT_FALSE(fs::exists(dane + "/gra/m/101"));
}

// A mirror that damages every answer for one object of an update, before a sound one.
struct UszkodzonyObiekt {
    const char* nazwa;
    bool spis;          // the manifest, else a chunk of the new file
    Stan samLustrem;    // the damaging mirror alone, with the old release intact
    const char* linia;  // the log line per damaged answer, followed by the digest
};

void PrintTo(const UszkodzonyObiekt& u, std::ostream* os) {
    *os << u.nazwa;
}

class UszkodzonyObiektTest : public SilnikTest,
                             public ::testing::WithParamInterface<UszkodzonyObiekt> {};

TEST_P(UszkodzonyObiektTest, TheSoundMirrorServesItAndNeverLosesItsPlace) {
    const UszkodzonyObiekt& p = GetParam();
    zrodloStandardowe();
    wydajZrodlo(1);
    ASSERT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    noweZadania();
    poloz("data/nowy.bin", losowe(300000, 3));
    WynikWydania w = wydajZrodlo(2);
    const Kawalek nowy = spisWydania(magazyn, w).at("data/nowy.bin").kawalki.at(0);
    const std::string skrot = p.spis ? w.wydanie.spis : nowy.sha.hex();
    const std::string sciezka = p.spis ? "/" + sciezkaSpisu(w.wydanie.spis, w.wydanie.spisSpakowany)
                                       : "/" + sciezkaKawalka(nowy);
    SerwerUsterek lustro;
    ASSERT_TRUE(lustro.dziala());
    wgraj(lustro);
    lustro.ustaw(sciezka,
                 Odpowiedz::zwykla(200, std::string(czytajPlik(magazyn + sciezka).size(), 'x')));

    EXPECT_EQ(uruchom(lustro.adres()), p.samLustrem);
    EXPECT_EQ(silnik({})->numer(), 1);
    const int przed = ileLiniiLogu(log(), p.linia + skrot);
    EXPECT_GE(przed, 1);

    auto a = silnik({lustro.adres(), nginx->adresHttps()});
    EXPECT_EQ(a->aktualizuj(false, true, postep), Stan::gotowe);
    zgodnyZeZrodlem();
    EXPECT_EQ(ileLiniiLogu(log(), p.linia + skrot), przed + 1);
    EXPECT_EQ(a->siec.dobry(), 1);  // sound answers from the first came later, yet it stays
    auto zNginx = noweZadania();
    EXPECT_EQ(std::count(zNginx.begin(), zNginx.end(), sciezka), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Przypadki, UszkodzonyObiektTest,
    ::testing::Values(UszkodzonyObiekt{"Manifest", true, Stan::brakSieci, "uszkodzony spis "},
                      UszkodzonyObiekt{"Chunk", false, Stan::brakSieci, "uszkodzony kawałek "}),
    [](const auto& i) { return std::string(i.param.nazwa); });

TEST_F(SilnikTest, StopMidDownloadThenTheNextRunReusesTheCopies) {
    poloz("data/duzy.pak", losowe(6 << 20, 7));
    poloz("data/b", losowe(5000, 8));
    WynikWydania w = wydajZrodlo(1);
    Spis spis = spisWydania(magazyn, w);
    const auto& duzy = spis.at("data/duzy.pak").kawalki;
    ASSERT_GE(duzy.size(), 3u);
    SerwerUsterek usterek;
    ASSERT_TRUE(usterek.dziala());
    wgraj(usterek);
    std::string wstrzymany = "/" + sciezkaKawalka(duzy[1]);
    std::string tresc = czytajPlik(magazyn + wstrzymany);
    usterek.ustaw(wstrzymany, {Odpowiedz::zatrzymana(tresc, 100), Odpowiedz::zwykla(200, tresc)});

    auto a = silnik({usterek.adres()});
    auto wynik =
        std::async(std::launch::async, [&] { return a->aktualizuj(false, false, postep); });
    // Wait until everything but the stalled chunk is written, then stop.
    std::int64_t reszta = rozmiarPobrania(duzy[1]);
    for (int i = 0; i < 1000 && !(postep.a() == 1 && postep.c() - postep.b() == reszta); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(postep.c() - postep.b(), reszta);
    ASSERT_EQ(usterek.ile(wstrzymany), 1);
    a->siec.ustawStop(true);
    ASSERT_EQ(wynik.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(wynik.get(), Stan::brakSieci);
    EXPECT_TRUE(fs::exists(dane + "/gra/data/duzy.pak.nowy"));
    auto przed = usterek.zadania();

    // The same engine again: the stop flag is cleared, only the stalled chunk is fetched.
    EXPECT_EQ(a->aktualizuj(false, false, postep), Stan::gotowe);
    zgodnyZeZrodlem();
    auto po = usterek.zadania();
    std::vector<std::string> nowe(po.begin() + static_cast<long>(przed.size()), po.end());
    EXPECT_EQ(nowe, (std::vector<std::string>{
                        "/wydanie-mac.txt",
                        "/spis/" + w.wydanie.spis + (w.wydanie.spisSpakowany > 0 ? ".z" : ""),
                        wstrzymany}));
}

// What stops an installation before any chunk is downloaded.
struct PrzedPobraniem {
    const char* nazwa;
    bool graDziala;
    std::optional<std::int64_t> wolne;  // the free space the run is told; nothing: not set
    Stan stan;
};

void PrintTo(const PrzedPobraniem& p, std::ostream* os) {
    *os << p.nazwa;
}

class PrzedPobraniemTest : public SilnikTest,
                           public ::testing::WithParamInterface<PrzedPobraniem> {};

TEST_P(PrzedPobraniemTest, NothingIsDownloadedOrWritten) {
    const PrzedPobraniem& p = GetParam();
    zrodloStandardowe();
    WynikWydania w = wydajZrodlo(1);
    if (p.graDziala) graDziala = [] { return true; };
    if (p.wolne) {
        ustawienia.wolneMiejsce = [ile = *p.wolne](const std::string&) {
            return std::optional<std::int64_t>(ile);
        };
    }
    auto a = silnik({nginx->adresHttps()});
    EXPECT_EQ(a->aktualizuj(false, false, postep), p.stan);
    if (p.stan == Stan::brakMiejsca) {
        EXPECT_EQ(a->potrzeba(), w.bajty + 52428800);
    }
    EXPECT_FALSE(fs::exists(dane + "/gra/data/duzy.pak.nowy"));
    EXPECT_EQ(kawalki(noweZadania()).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Przypadki, PrzedPobraniemTest,
    ::testing::Values(PrzedPobraniem{"GameRunning", true, std::nullopt, Stan::graDziala},
                      PrzedPobraniem{"NotEnoughSpace", false, 1 << 20, Stan::brakMiejsca}),
    [](const auto& i) { return std::string(i.param.nazwa); });

// Not running at planning, running when the files are to be moved: the verified copies stay
// and the next run uses them as they are.
TEST_F(SilnikTest, GameRunningWhenTheFilesAreToBeMoved) {
    zrodloStandardowe();
    wydajZrodlo(1);
    std::atomic<int> pytania = 0;
    graDziala = [&] { return ++pytania > 1; };
    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::graDziala);
    EXPECT_EQ(pytania, 2);
    EXPECT_EQ(czytajPlik(dane + "/gra/data/duzy.pak.nowy"), czytajPlik(zrodlo + "data/duzy.pak"));
    EXPECT_FALSE(fs::exists(dane + "/gra/data/duzy.pak"));
    EXPECT_GT(kawalki(noweZadania()).size(), 0u);

    graDziala = [] { return false; };
    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    zgodnyZeZrodlem();
    EXPECT_EQ(kawalki(noweZadania()).size(), 0u);
}

TEST_F(SilnikTest, ManifestThatVerifiesButDoesNotParse) {
    auto klucz = KluczPodpisu::wczytaj(ZIMBREL_KLUCZ_DEWELOPERSKI);
    ASSERT_TRUE(klucz);
    std::string zly = "ZBSPIS1\n";
    Wydanie w;
    w.numer = 1;
    w.spis = skrotDanych(zly);
    w.spisIle = static_cast<std::int64_t>(zly.size());
    w.launcher = Kawalek{skrotDanych(czytajPlik(wlasny)), 19, 0};
    nginx->dodajPlik("spis/" + w.spis, zly);
    nginx->dodajPlik("wydanie-mac.txt", tekstWydania(w, *klucz));
    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::bladPlikow);

    // Bytes of the right length under the name but with another digest: not the manifest.
    nginx->dodajPlik("spis/" + w.spis, "ZBSPIS2\n");
    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::brakSieci);
}

TEST_F(SilnikTest, NewStartProgram) {
    zrodloStandardowe();
    std::string nowy = tmp / "Zimbrel-2";
    zapiszPlik(nowy, losowe(200000, 9));
    WynikWydania w = wydajZrodlo(1, nowy);
    std::string sciezkaProgramu = "/" + sciezkaKawalka(w.wydanie.launcher);

    EXPECT_EQ(uruchom(nginx->adresHttps(), false, true), Stan::gotowe);  // not asked to look
    auto zadania = noweZadania();
    EXPECT_EQ(std::count(zadania.begin(), zadania.end(), sciezkaProgramu), 0);

    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::nowyProgram);
    EXPECT_EQ(czytajPlik(dane + "/program"), czytajPlik(nowy));
    struct stat s {};
    ASSERT_EQ(::stat((dane + "/program").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0755u);
    EXPECT_EQ(ileLiniiLogu(log(), "nowy program startowy z wydania 1"), 1);
    EXPECT_EQ(postep.a(), 1);
    EXPECT_EQ(postep.c(), rozmiarPobrania(w.wydanie.launcher));
    zadania = noweZadania();
    EXPECT_EQ(std::count(zadania.begin(), zadania.end(), sciezkaProgramu), 1);

    // Already waiting: no download, no new log line.
    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::nowyProgram);
    EXPECT_EQ(noweZadania(), std::vector<std::string>{"/wydanie-mac.txt"});
    EXPECT_EQ(ileLiniiLogu(log(), "nowy program startowy z wydania 1"), 1);
}

TEST_F(SilnikTest, DamagedStartProgramLetsTheGameUpdateGoOn) {
    zrodloStandardowe();
    wydajZrodlo(1);
    ASSERT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    std::string nowy = tmp / "Zimbrel-2";
    zapiszPlik(nowy, losowe(200000, 9));
    WynikWydania w = wydajZrodlo(2, nowy);
    zapiszPlik(dane + "/program", "program starszego wydania");
    SerwerUsterek usterek;
    ASSERT_TRUE(usterek.dziala());
    wgraj(usterek);
    std::string sciezkaProgramu = "/" + sciezkaKawalka(w.wydanie.launcher);
    usterek.ustaw(sciezkaProgramu,
                  Odpowiedz::zwykla(200, std::string(rozmiarPobrania(w.wydanie.launcher), 'x')));

    EXPECT_EQ(uruchom(usterek.adres()), Stan::gotowe);
    EXPECT_EQ(ileLiniiLogu(log(), "nie udało się wymienić programu startowego, gram na obecnym"),
              1);
    EXPECT_EQ(postep.a(), 0);
    EXPECT_EQ(postep.c(), 0);
    EXPECT_EQ(usterek.ile(sciezkaProgramu), 1);
    EXPECT_EQ(czytajPlik(dane + "/program"), "program starszego wydania");
    EXPECT_EQ(silnik({})->numer(), 2);
}

// A dropped file where the new release needs a folder, and a dropped folder where it needs a
// file: both give way when the new files move into place, and the update completes.
TEST_F(SilnikTest, AFileBecomesAFolderAndAFolderAFile) {
    zrodloStandardowe();
    poloz("zmiana", "plik\n");
    poloz("katalog/x.txt", "x\n");
    poloz("katalog/pod/y.txt", "y\n");
    wydajZrodlo(1);
    ASSERT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    fs::remove(zrodlo + "zmiana");
    poloz("zmiana/w/srodku.txt", "teraz folder\n");
    fs::remove_all(zrodlo + "katalog");
    poloz("katalog", "teraz plik\n");
    wydajZrodlo(2);
    graDziala = [] { return true; };  // stopped before the move: the old game stays whole
    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::graDziala);
    EXPECT_EQ(czytajPlik(dane + "/gra/zmiana"), "plik\n");
    EXPECT_EQ(czytajPlik(dane + "/gra/katalog/pod/y.txt"), "y\n");
    EXPECT_EQ(silnik({})->numer(), 1);
    graDziala = [] { return false; };
    EXPECT_EQ(uruchom(nginx->adresHttps()), Stan::gotowe);
    zgodnyZeZrodlem();
    EXPECT_FALSE(fs::exists(dane + "/gra/zmiana.nowy"));
    EXPECT_EQ(silnik({})->numer(), 2);
}

// The headless driver: the state's name on the last line, its raw value as the exit status.
TEST_F(SilnikTest, Driver) {
    zrodloStandardowe();
    wydajZrodlo(1);
    std::string wyjscie = tmp / "wyjscie";
    auto uruchomSterownik = [&](const std::string& adres) {
        testy::Uruchomienie u = testy::uruchomienieSterownika(dane, adres, nginx->plikCA());
        u.wyjscie = wyjscie;
        testy::ProcesPotomny sterownik(u);
        sterownik.czekaj(std::chrono::minutes(2));
        return sterownik.kod().value_or(-1);
    };
    EXPECT_EQ(uruchomSterownik(nginx->adresHttps()), 0);
    EXPECT_EQ(czytajPlik(wyjscie), "gotowe\n");
    zgodnyZeZrodlem();
    EXPECT_EQ(ileLiniiLogu(log(), "gra gotowa, wydanie 1"), 1);
    fs::remove(dane + "/gra/.spis");
    EXPECT_EQ(uruchomSterownik("http://127.0.0.1:" + std::to_string(nginx->portHttp()) + "/nie/"),
              2);
    EXPECT_EQ(czytajPlik(wyjscie), "brakSieci\n");
}

}  // namespace
}  // namespace zimbrel
