// Crash consistency of the installation: the installer is killed with SIGKILL before each of
// its file calls in turn while it replaces an installed bundle; the bundle's path must hold the
// old or the new bundle whole every time, and the next installation must complete.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/niezawodnosc/stanowisko.h"
#include "tests/wspolne/montowanie_fuse.h"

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

// Kills the installation before each of its file calls in turn, in folders below `tmp`; where
// the file system cannot exchange (`zBoku`) the old bundle may also be whole at the aside name.
// Adds the row of `obszar` to `tabela`.
void zabijajKolejno(const std::string& tmp, bool zBoku, const std::string& obszar, Wyniki& tabela) {
    const std::string stary = tmp + "/stary/Zimbrel.app", nowy = tmp + "/nowy/Zimbrel.app";
    zrobPakiet(stary, "stary");
    zrobPakiet(nowy, "nowy");
    const auto stare = plikiFolderu(stary), nowe = plikiFolderu(nowy);

    // An unkilled installation over the old bundle counts its file calls.
    const std::string licznik = tmp + "/licznik";
    const std::string pomiar = tmp + "/pomiar";
    kopiuj(tmp + "/stary", pomiar);
    ASSERT_EQ(zainstaluj(nowy, pomiar, 0, licznik), 0);
    ASSERT_EQ(plikiFolderu(pomiar + "/Zimbrel.app"), nowe);
    const long wywolan = std::atol(czytajPlik(licznik).c_str());
    ASSERT_GT(wywolan, 20) << "the preloaded counter saw too few file calls";

    int zabitych = 0, starych = 0, zBokuStarych = 0;
    for (long k = 1; k <= wywolan; ++k) {
        SCOPED_TRACE("killed before file call " + std::to_string(k));
        const std::string aplikacje = tmp + "/proba" + std::to_string(k);
        kopiuj(tmp + "/stary", aplikacje);
        const int status = zainstaluj(nowy, aplikacje, k);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ++zabitych;
        const std::string cel = aplikacje + "/Zimbrel.app";
        const std::string obok = aplikacje + "/.Zimbrel-stary.app";
        if (zBoku && !fs::exists(fs::symlink_status(cel))) {
            EXPECT_EQ(plikiFolderu(obok), stare) << "no bundle at the path, none whole aside";
            ++zBokuStarych;
        } else {
            const auto jest = plikiFolderu(cel);
            EXPECT_TRUE(jest == stare || jest == nowe) << "neither bundle whole";
            EXPECT_EQ(fs::read_symlink(cel + "/Contents/program"), "MacOS/Zimbrel");
            starych += jest == stare;
        }

        ASSERT_EQ(zainstaluj(nowy, aplikacje, 0), 0);
        EXPECT_EQ(plikiFolderu(cel), nowe);
        EXPECT_FALSE(fs::exists(fs::symlink_status(aplikacje + "/.Zimbrel-nowy.app")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(obok)));
        fs::remove_all(aplikacje);
    }
    EXPECT_GT(starych, 0);
    EXPECT_LT(starych + zBokuStarych, zabitych);
    if (zBoku) {
        EXPECT_GT(zBokuStarych, 0) << "the aside step was never reached";
    }

    std::string co = "kill before each file call of a replacing installation in turn (" +
                     std::to_string(starych) + " found the old bundle, ";
    if (zBoku) co += std::to_string(zBokuStarych) + " the old bundle aside, ";
    co += std::to_string(zabitych - starych - zBokuStarych) + " the new)";
    tabela.wiersz(obszar, co, zabitych,
                  zBoku ? "held: a whole bundle at the path or aside; next installation complete"
                        : "held: the bundle's path always a whole bundle; next installation "
                          "complete");
}

TEST(ZabijanieInstalacji, KilledAnywhereTheBundleIsOldOrNewAndWhole) {
    FolderTymczasowy tmp;
    Wyniki tabela("zabijanie-instalacji");
    zabijajKolejno(tmp.sciezka(), false, "Crash (SIGKILL of the installation)", tabela);
    if (!HasFailure()) tabela.zapisz();
}

// On a FUSE mount the exchange is refused (EINVAL): the old bundle goes aside first.
TEST(ZabijanieInstalacji, OnAFileSystemThatCannotExchange) {
    FolderTymczasowy tmp;
    fs::create_directories(tmp / "pod");
    fs::create_directories(tmp / "fuse");
    MontowanieBindfs fuse(tmp / "pod", tmp / "fuse");
    if (!fuse.dziala()) GTEST_SKIP() << "no FUSE mount to try: " << fuse.blad;
    Wyniki tabela("zabijanie-instalacji-fuse");
    zabijajKolejno(tmp / "fuse", true, "Crash (SIGKILL of the installation on a FUSE mount)",
                   tabela);
    if (!HasFailure()) tabela.zapisz();
}

}  // namespace
}  // namespace zimbrel
