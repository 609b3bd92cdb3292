// Copying a store to a real server: an nginx origin that takes PUT, an rsync daemon, a folder.
// A client polls the server all through the upload and checks every answer: the descriptor it
// sees never names an object the server lacks.
#include "tools/wydaj/wysylanie.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "release/spis.h"
#include "release/uklad_magazynu.h"
#include "release/wydanie.h"
#include "tests/serwery/serwer_nginx.h"
#include "tests/wspolne/proces_potomny.h"
#include "tools/wydaj/klient_put.h"
#include "tools/wydaj/sprawdzanie.h"
#include "tools/wydaj/stanowisko_test.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;
using testy::czytajPlik;
using testy::Stanowisko;

// Asks the server at `adres` for the descriptor again and again until `stop`; every descriptor
// that verifies must have its manifest, start program and chunks all served. Counts what it saw.
class Obserwator {
  public:
    // Takes the first look before it returns, so a look before the upload is certain.
    Obserwator(std::string adres, std::string ca, const KluczWydania& klucz)
        : adres_(std::move(adres)), ca_(std::move(ca)), klucz_(klucz), klient_(adres_, ca_) {
        spojrz();
        watek_ = std::thread([this] {
            while (!stop_) spojrz();
        });
    }
    ~Obserwator() { zakoncz(); }
    // Ends the polling, then takes one more look, after everything was sent.
    void zakoncz() {
        if (!watek_.joinable()) return;
        stop_ = true;
        watek_.join();
        spojrz();
    }
    int pelne() const { return pelne_; }
    int bezOpisu() const { return bezOpisu_; }
    const std::vector<std::string>& braki() const { return braki_; }

  private:
    // One look: the descriptor and, when it verifies, everything it names.
    void spojrz() {
        auto opis = klient_.pobierz(plikWydania, najwiecejWydania);
        auto w = opis ? czytajWydanie(*opis, klucz_) : std::nullopt;
        if (!w) {
            ++bezOpisu_;
            return;
        }
        std::vector<std::string> sciezki{sciezkaSpisu(w->spis, w->spisSpakowany),
                                         sciezkaKawalka(w->launcher)};
        auto spis = klient_.pobierz(sciezki[0], najdluzszyPlikWydania);
        auto tekst =
            spis && w->spisSpakowany > 0 ? rozpakuj(*spis, w->spisIle) : std::move(spis).wartosc();
        if (auto mapa = tekst ? czytajSpis(*tekst) : std::nullopt) {
            for (const auto& [p, plik] : *mapa)
                for (const auto& k : plik.kawalki) sciezki.push_back(sciezkaKawalka(k));
        }
        bool cale = tekst.has_value();
        for (const auto& s : sciezki) {
            if (!klient_.rozmiar(s)) {
                braki_.push_back("release " + std::to_string(w->numer) + ": " + s);
                cale = false;
            }
        }
        if (!tekst) braki_.push_back("release " + std::to_string(w->numer) + ": the manifest");
        pelne_ += cale;
    }

    std::string adres_, ca_;
    KluczWydania klucz_;
    KlientPut klient_;
    std::atomic<bool> stop_{false};
    int pelne_ = 0, bezOpisu_ = 0;
    std::vector<std::string> braki_;
    std::thread watek_;
};

// A store of two releases, so that the history and shared objects are there.
void dwaWydania(Stanowisko& s) {
    ASSERT_TRUE(wydaj(s.ustawienia(1)).ok());
    testy::zapiszPlik(s.gra + "/dane/nowe.txt", "nowe\n");
    ASSERT_TRUE(wydaj(s.ustawienia(2)).ok());
}

TEST(WysylanieTest, TheOrderIsObjectsHistoryDescriptor) {
    Stanowisko s;
    dwaWydania(s);
    auto k = kolejnoscWysylania(s.magazyn);
    ASSERT_TRUE(k) << k.blad();
    EXPECT_TRUE(k->opis);
    ASSERT_FALSE(k->obiekty.empty());
    for (const auto& p : k->obiekty)
        EXPECT_TRUE(p.starts_with("k/") || p.starts_with("spis/")) << p;
    EXPECT_EQ(k->historia,
              (std::vector<std::string>{"historia/klucz-publiczny.txt", "historia/wydanie-1.txt",
                                        "historia/wydanie-2.txt"}));
    EXPECT_EQ(rodzajCelu("https://cdn.example.com/a/"), RodzajCelu::http);
    EXPECT_EQ(rodzajCelu("rsync://host/modul/"), RodzajCelu::rsync);
    EXPECT_EQ(rodzajCelu("wydawca@host:/var/www/"), RodzajCelu::rsync);
    EXPECT_EQ(rodzajCelu("/mnt/serwer/a:b"), RodzajCelu::folder);
    EXPECT_EQ(rodzajCelu("magazyn"), RodzajCelu::folder);
}

// To an nginx origin over HTTPS with PUT: the client polling it never sees a descriptor whose
// objects are missing; what arrived checks out over the network, and a removed object is named.
TEST(WysylanieTest, ToAnOriginThatTakesPut) {
    Stanowisko s;
    dwaWydania(s);
    const std::string origin = s.f / "origin";
    fs::create_directories(origin);
    testy::SerwerNginx serwer(origin, true);
    ASSERT_TRUE(serwer.dziala());

    Obserwator obserwator(serwer.adresHttps(), serwer.plikCA(), s.klucz->publiczny());
    auto w = wyslijMagazyn({s.magazyn, serwer.adresHttps(), serwer.plikCA()});
    ASSERT_TRUE(w.ok()) << w.blad << serwer.bledy();
    obserwator.zakoncz();
    EXPECT_EQ(obserwator.braki(), std::vector<std::string>{});
    EXPECT_GT(obserwator.pelne(), 0);
    EXPECT_GT(obserwator.bezOpisu(), 0);
    EXPECT_EQ(w.pominiete, 0);

    // Again: nothing to send.
    auto znowu = wyslijMagazyn({s.magazyn, serwer.adresHttps(), serwer.plikCA()});
    ASSERT_TRUE(znowu.ok()) << znowu.blad;
    EXPECT_EQ(znowu.wyslane, 0);
    EXPECT_EQ(znowu.pominiete, w.wyslane);

    auto czytnik = czytnikSerwera(serwer.adresHttps(), serwer.plikCA());
    auto dobry = sprawdzMagazyn(czytnik, s.klucz->publiczny());
    EXPECT_TRUE(dobry.ok()) << (dobry.bledy.empty() ? "" : dobry.bledy.front());
    EXPECT_EQ(dobry.wydanie->numer, 2);
    // One object gone on the server.
    const std::string usuniety = kolejnoscWysylania(s.magazyn)->obiekty.front();
    fs::remove(origin + "/" + usuniety);
    auto zly = sprawdzMagazyn(czytnik, s.klucz->publiczny());
    ASSERT_FALSE(zly.ok());
    bool nazwany = false;
    for (const auto& b : zly.bledy) nazwany = nazwany || b.find(usuniety) != std::string::npos;
    EXPECT_TRUE(nazwany) << zly.bledy.front();
}

// To an rsync daemon, in three passes, while nginx serves what it writes.
TEST(WysylanieTest, ToAnRsyncDaemon) {
    Stanowisko s;
    dwaWydania(s);
    const std::string modul = s.f / "modul";
    fs::create_directories(modul);
    const std::string konfiguracja = s.f / "rsyncd.conf";
    std::ofstream(konfiguracja) << "use chroot = no\n"
                                << "[magazyn]\n"
                                << "  path = " << modul << "\n"
                                << "  read only = no\n"
                                << "  uid = 0\n  gid = 0\n";
    const std::string plikPortu = s.f / "port";
    testy::Uruchomienie u;
    u.argumenty = {std::string(ZIMBREL_ZRODLA) + "/scripts/gniazdo",
                   plikPortu,
                   "--inetd",
                   "--",
                   "rsync",
                   "--daemon",
                   "--config=" + konfiguracja};
    u.sygnalOsierocenia = SIGTERM;
    testy::ProcesPotomny daemon(u);
    ASSERT_TRUE(daemon.uruchomiony());
    for (int i = 0; i < 500 && czytajPlik(plikPortu).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string port = czytajPlik(plikPortu).substr(0, czytajPlik(plikPortu).find('\n'));
    ASSERT_FALSE(port.empty()) << "the rsync daemon did not start";
    testy::SerwerNginx serwer(modul);
    ASSERT_TRUE(serwer.dziala());

    Obserwator obserwator(serwer.adresHttps(), serwer.plikCA(), s.klucz->publiczny());
    auto w = wyslijMagazyn({s.magazyn, "rsync://127.0.0.1:" + port + "/magazyn/", {}});
    ASSERT_TRUE(w.ok()) << w.blad;
    obserwator.zakoncz();
    EXPECT_EQ(obserwator.braki(), std::vector<std::string>{});
    EXPECT_GT(obserwator.pelne(), 0);
    EXPECT_FALSE(fs::exists(modul + "/historia/.blokada"));
    auto wynik =
        sprawdzMagazyn(czytnikSerwera(serwer.adresHttps(), serwer.plikCA()), s.klucz->publiczny());
    EXPECT_TRUE(wynik.ok()) << (wynik.bledy.empty() ? "" : wynik.bledy.front());
}

// To a folder: written whole, flushed part by part; a second copy sends nothing.
TEST(WysylanieTest, ToAFolder) {
    Stanowisko s;
    dwaWydania(s);
    const std::string cel = s.f / "serwer/www";
    auto w = wyslijMagazyn({s.magazyn, cel, {}});
    ASSERT_TRUE(w.ok()) << w.blad;
    EXPECT_TRUE(sprawdz(cel, s.klucz->publiczny()).ok());
    EXPECT_EQ(czytajPlik(cel + "/wydanie-mac.txt"), czytajPlik(s.magazyn + "/wydanie-mac.txt"));
    auto znowu = wyslijMagazyn({s.magazyn, cel, {}});
    EXPECT_EQ(znowu.wyslane, 0);
    auto bez = wyslijMagazyn({s.f / "nie-ma", cel, {}});
    EXPECT_FALSE(bez.ok());
}

}  // namespace
}  // namespace zimbrel
