// Crash consistency of the installation: the installer is killed with SIGKILL before each of
// its file calls in turn while it replaces an installed bundle; the bundle's path must hold the
// old or the new bundle whole every time, and the next installation must complete.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/niezawodnosc/stanowisko.h"

namespace zimbrel {
namespace {

using namespace testy;
namespace fs = std::filesystem;

// A small bundle whose files all differ with `wersja`, with a link inside.
void zrobPakiet(const std::string& pakiet, const std::string& wersja) {
    ASSERT_TRUE(
        polozPlik(pakiet + "/Contents/MacOS/Zimbrel", losowe(300000, wersja.size()) + wersja));
    ASSERT_TRUE(polozPlik(pakiet + "/Contents/Info.plist", "<plist>" + wersja + "</plist>"));
    ASSERT_TRUE(polozPlik(pakiet + "/Contents/Resources/Zimbrel.icns", "ikona " + wersja));
    ASSERT_TRUE(polozPlik(pakiet + "/Contents/Resources/" + wersja + ".txt", wersja));
    fs::create_symlink("MacOS/Zimbrel", pakiet + "/Contents/program");
    fs::permissions(pakiet + "/Contents/MacOS/Zimbrel", fs::perms(0755));
}

// A copy of the folder `z` at `na`, links as links.
void kopiuj(const std::string& z, const std::string& na) {
    fs::copy(z, na, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// The wait status of one run of the installer, killed before its `przed`-th file call (0: not).
int zainstaluj(const std::string& pakiet, const std::string& aplikacje, long przed,
               const std::string& licznik = {}) {
    std::vector<std::string> zmiany = srodowiskoZabojcy();
    if (przed > 0) zmiany.push_back("ZIMBREL_ZABIJ_PRZED=" + std::to_string(przed));
    if (!licznik.empty()) zmiany.push_back("ZIMBREL_ZABIJ_LICZ=" + licznik);
    Uruchomienie u;
    u.argumenty = {std::string(ZIMBREL_BUDOWA) + "/tests/niezawodnosc/zimbrel-instalator", pakiet,
                   aplikacje};
    u.srodowisko = srodowiskoZeZmianami(zmiany);
    ProcesPotomny p(u);
    auto status = p.czekaj(std::chrono::seconds(60));
    return status.value_or(-1);
}

TEST(ZabijanieInstalacji, KilledAnywhereTheBundleIsOldOrNewAndWhole) {
    FolderTymczasowy tmp;
    const std::string stary = tmp / "stary/Zimbrel.app", nowy = tmp / "nowy/Zimbrel.app";
    zrobPakiet(stary, "stary");
    zrobPakiet(nowy, "nowy");
    const auto stare = plikiFolderu(stary), nowe = plikiFolderu(nowy);

    // An unkilled installation over the old bundle counts its file calls.
    const std::string licznik = tmp / "licznik";
    const std::string pomiar = tmp / "pomiar";
    kopiuj(tmp / "stary", pomiar);
    ASSERT_EQ(zainstaluj(nowy, pomiar, 0, licznik), 0);
    ASSERT_EQ(plikiFolderu(pomiar + "/Zimbrel.app"), nowe);
    const long wywolan = std::atol(czytajPlik(licznik).c_str());
    ASSERT_GT(wywolan, 20) << "the preloaded counter saw too few file calls";

    int zabitych = 0, starych = 0;
    for (long k = 1; k <= wywolan; ++k) {
        SCOPED_TRACE("killed before file call " + std::to_string(k));
        const std::string aplikacje = tmp / ("proba" + std::to_string(k));
        kopiuj(tmp / "stary", aplikacje);
        const int status = zainstaluj(nowy, aplikacje, k);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ++zabitych;
        const std::string cel = aplikacje + "/Zimbrel.app";
        const auto jest = plikiFolderu(cel);
        EXPECT_TRUE(jest == stare || jest == nowe) << "neither bundle whole";
        EXPECT_EQ(fs::read_symlink(cel + "/Contents/program"), "MacOS/Zimbrel");
        starych += jest == stare;

        ASSERT_EQ(zainstaluj(nowy, aplikacje, 0), 0);
        EXPECT_EQ(plikiFolderu(cel), nowe);
        EXPECT_FALSE(fs::exists(fs::symlink_status(aplikacje + "/.Zimbrel-nowy.app")));
        fs::remove_all(aplikacje);
    }
    EXPECT_GT(starych, 0);
    EXPECT_LT(starych, zabitych);

    Wyniki tabela("zabijanie-instalacji");
    tabela.wiersz("Crash (SIGKILL of the installation)",
                  "kill before each file call of a replacing installation in turn (" +
                      std::to_string(starych) + " found the old bundle, " +
                      std::to_string(zabitych - starych) + " the new)",
                  zabitych,
                  "held: the bundle's path always a whole bundle; next installation complete");
    if (!HasFailure()) tabela.zapisz();
}

}  // namespace
}  // namespace zimbrel
