// Which release a run takes when the servers or the state files disagree: a captive portal
// before a sound mirror, an older release with nothing installed, a lost state below the highest
// number accepted, and the installed release offered again.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/niezawodnosc/w_procesie.h"
#include "tests/serwery/serwer_usterek.h"

namespace zimbrel {
namespace {

using namespace testy;
using namespace std::chrono_literals;

class WyborWydania : public WProcesie {
  protected:
    void SetUp() override {
        WProcesie::SetUp();
        if (!gotowe()) return;
        opis1 = czytajPlik(w.magazyn + "/wydanie-mac.txt");
        ASSERT_TRUE(usterki.dziala());
    }
    void zainstaluj1() { ASSERT_EQ(aktualizuj({w.nginx->adresHttps()}, ustawienia), Stan::gotowe); }
    std::string opis1;  // release 1's descriptor
    SerwerUsterek usterki;
};

// The first mirror answers the descriptor with a portal's page: it counts as damaged from there,
// and the second mirror gives the release in the same run.
TEST_F(WyborWydania, ACaptivePortalBeforeASoundMirror) {
    if (!gotowe()) return;
    usterki.ustaw("/wydanie-mac.txt",
                  Odpowiedz::zwykla(200, "<html><body>Log in to the hotel Wi-Fi</body></html>"));
    EXPECT_EQ(aktualizuj({usterki.adres(), w.nginx->adresHttps()}, ustawienia), Stan::gotowe);
    EXPECT_EQ(usterki.ile("/wydanie-mac.txt"), 1);
    const auto zadania = w.nginx->zadania();
    EXPECT_NE(std::find(zadania.begin(), zadania.end(), "/wydanie-mac.txt"), zadania.end());
    wydanie1Cale();
}

// Nothing installed, and only a release below the highest number ever accepted on offer: the
// run ends at once, says why, and never asks for a manifest.
TEST_F(WyborWydania, NothingInstalledAndAnOlderReleaseEndsAtOnce) {
    if (!gotowe()) return;
    usterki.ustaw("/wydanie-mac.txt", Odpowiedz::zwykla(200, opis1));
    zapiszPlik(dane + "/.wydanie", "2\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(aktualizuj({usterki.adres()}, ustawienia), Stan::brakSieci);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_NE(log().find("  serwer podał starsze wydanie 1, zostaje 2\n"), std::string::npos);
    for (const auto& z : usterki.zadania()) EXPECT_EQ(z, "/wydanie-mac.txt");
}

// The state file lost and an older release refused: the files are checked and the state saved
// under the highest number accepted, never under 0.
TEST_F(WyborWydania, ALostStateIsSavedUnderTheHighestNumberAccepted) {
    if (!gotowe()) return;
    zainstaluj1();
    fs::remove(dane + "/gra/.stan");
    zapiszPlik(dane + "/.wydanie", "2\n");
    usterki.ustaw("/wydanie-mac.txt", Odpowiedz::zwykla(200, opis1));
    EXPECT_EQ(aktualizuj({usterki.adres()}, ustawienia), Stan::gotowe);
    EXPECT_NE(log().find("  gra gotowa, wydanie 2\n"), std::string::npos) << log();
    EXPECT_EQ(log().find("wydanie 0"), std::string::npos) << log();
    Aktualizacja a(
        dane, {}, true, [] { return false; }, ustawienia);
    EXPECT_EQ(a.numer(), 2);
    EXPECT_TRUE(a.sladyZgodne());
}

// The installed release offered again while a higher number was accepted before (its update
// was cut short): it is the release target, so the start program is checked against it.
TEST_F(WyborWydania, TheInstalledReleaseBelowTheHighestIsCheckedForItsStartProgram) {
    if (!gotowe()) return;
    zainstaluj1();
    zapiszPlik(dane + "/.wydanie", "2\n");
    const std::string inny = w.tmp / "inny-program";
    zapiszPlik(inny, "inny program startowy\n");
    UstawieniaSilnika u = ustawienia;
    u.wlasnyProgram = inny;
    Aktualizacja a(
        dane, {w.nginx->adresHttps()}, true, [] { return false; }, u);
    Postep postep;
    EXPECT_EQ(a.aktualizuj(false, false, postep), Stan::nowyProgram);
    EXPECT_EQ(log().find("serwer podał starsze wydanie"), std::string::npos) << log();
    EXPECT_EQ(czytajPlik(dane + "/program"), czytajPlik(w.program));
}

}  // namespace
}  // namespace zimbrel
