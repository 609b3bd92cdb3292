// Clients through a CDN edge: an nginx caching proxy in front of the origin, which keeps the
// descriptor for the minute the origin allows and the objects for a year. It installs, updates
// and rolls back; while it still serves the previous descriptor, pruning with the grace period
// never breaks a client, and pruning without it would.
#include <gtest/gtest.h>

#include "release/siec.h"
#include "release/uklad_magazynu.h"
#include "tests/niezawodnosc/w_procesie.h"
#include "tools/wydaj/sprzatanie.h"

namespace zimbrel {
namespace {

using namespace testy;

class BrzegCdn : public WProcesie {
  protected:
    // One run of the engine on the data folder `folder` through the edge `brzeg`.
    Stan przez(const SerwerNginx& brzeg, const std::string& folder) {
        ustawienia.siec.plikCA = brzeg.plikCA();
        dane = folder;
        fs::create_directories(dane);
        return aktualizuj({brzeg.adresHttps()}, ustawienia);
    }
    // The same through a new edge, whose cache starts empty (an older one's expired).
    Stan przezNowyBrzeg(const std::string& folder) {
        SerwerNginx brzeg(SerwerNginx::Brzeg{w.nginx->adresHttp()});
        EXPECT_TRUE(brzeg.dziala());
        return przez(brzeg, folder);
    }
    // The release the data folder `folder` holds, and whether its files are whole.
    std::int64_t numerW(const std::string& folder) {
        Aktualizacja a(
            folder, {}, true, [] { return false; }, ustawienia);
        return a.sladyZgodne() ? a.numer() : -1;
    }
};

TEST_F(BrzegCdn, ClientsThroughAnEdgeInstallUpdateAndRollBack) {
    if (!gotowe()) return;
    const std::string origin = w.nginx->adresHttp();
    // An edge that has seen only the descriptor of the release current now, as an edge does that
    // one player asked: its objects it still has to fetch from the origin.
    auto brzegZOpisem = [&] {
        auto b = std::make_unique<SerwerNginx>(SerwerNginx::Brzeg{origin});
        Siec siec(UstawieniaSieci{b->plikCA()});
        siec.adresy = {b->adresHttps()};
        EXPECT_TRUE(siec.pobierz(plikWydania, najwiecejWydania, 1));
        return b;
    };
    SerwerNginx brzeg(SerwerNginx::Brzeg{origin});
    ASSERT_TRUE(brzeg.dziala());

    const std::string klient = w.tmp / "klient";
    ASSERT_EQ(przez(brzeg, klient), Stan::gotowe);
    EXPECT_EQ(numerW(klient), 1);
    auto zOpisem1 = brzegZOpisem();

    // Release 2 on the origin; the edge still serves release 1's descriptor for its minute.
    ASSERT_EQ(w.wydajZ(w.zrodlo2, 2), "");
    ASSERT_EQ(przez(brzeg, klient), Stan::gotowe);
    EXPECT_EQ(numerW(klient), 1) << "the edge was expected to serve the older descriptor";

    // Pruning with the grace period keeps release 1, which edges still announce: a new player
    // through one that must fetch release 1's objects installs it whole.
    auto przyciete = sprzataj(w.magazyn, 0, false, std::chrono::hours(24 * 7));
    ASSERT_TRUE(przyciete.ok()) << przyciete.blad;
    EXPECT_EQ(przyciete.zachowane, (std::vector<std::int64_t>{2, 1}));
    const std::string nowy = w.tmp / "nowy";
    ASSERT_EQ(przez(*zOpisem1, nowy), Stan::gotowe);
    EXPECT_EQ(numerW(nowy), 1);
    EXPECT_EQ(roznice(plikiGry(nowy), plikiFolderu(w.zrodlo1)), "");
    auto zOpisem2 = brzegZOpisem();

    // A later edge (its cache expired) brings release 2.
    ASSERT_EQ(przezNowyBrzeg(klient), Stan::gotowe);
    EXPECT_EQ(numerW(klient), 2);
    EXPECT_EQ(roznice(plikiGry(klient), plikiFolderu(w.zrodlo2)), "");

    // Release 1 taken back as release 3: through a fresh edge the client gets its files.
    UstawieniaPrzywrocenia p;
    p.klucz = ustawieniaTestowe(w.zrodlo1 + "/", w.program, 1, {}, w.magazyn).klucz;
    p.magazyn = w.magazyn;
    p.z = 1;
    p.numer = 3;
    auto wynik = przywroc(p);
    ASSERT_TRUE(wynik.ok()) << wynik.blad;
    ASSERT_EQ(przezNowyBrzeg(klient), Stan::gotowe);
    EXPECT_EQ(numerW(klient), 3);
    EXPECT_EQ(roznice(plikiGry(klient), plikiFolderu(w.zrodlo1)), "");

    // Without the grace period release 2 goes at once, while an edge still announces it: a new
    // player through that edge finds its objects gone.
    auto bez = sprzataj(w.magazyn, 0, false, std::chrono::seconds(0));
    ASSERT_TRUE(bez.ok()) << bez.blad;
    EXPECT_EQ(bez.zachowane, (std::vector<std::int64_t>{3}));
    EXPECT_NE(przez(*zOpisem2, w.tmp / "trzeci"), Stan::gotowe);
}

}  // namespace
}  // namespace zimbrel
