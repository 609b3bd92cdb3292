// Disk faults: a full file system, a read-only game folder, a folder standing where a file must
// go; and descriptors that never leak over many runs of the engine in one process.
#include <dirent.h>
#include <gtest/gtest.h>

#include <thread>

#include "release/uklad_magazynu.h"
#include "tests/niezawodnosc/w_procesie.h"
#include "tests/serwery/serwer_usterek.h"
#include "tests/wspolne/linie_logu.h"
#include "tests/wspolne/montowanie.h"

namespace zimbrel {
namespace {

using namespace testy;

int otwarteDeskryptory() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (dirent* w = ::readdir(d)) n += w->d_name[0] != '.';
        ::closedir(d);
    }
    return n - 1;  // the listing's own
}

class UsterkiDysku : public WProcesie {
  protected:
    void SetUp() override {
        WProcesie::SetUp();
        if (!gotowe()) return;
        for (const auto& [p, t] : plikiFolderu(w.zrodlo1))
            bajty1 += static_cast<std::int64_t>(t.size());
    }

    // Installs release 1, then publishes release 2.
    void zainstaluj() {
        UstawieniaSilnika bezSprawdzania = ustawienia;
        bezSprawdzania.wolneMiejsce = [](const std::string&) { return std::nullopt; };
        ASSERT_EQ(uruchom(bezSprawdzania), Stan::gotowe);
        ASSERT_EQ(roznice(plikiGry(dane), plikiFolderu(w.zrodlo1)), "");
        ASSERT_EQ(w.wydajZ(w.zrodlo2, 2), "");
    }
    Stan uruchom(const UstawieniaSilnika& u, std::int64_t* potrzeba = nullptr) {
        return aktualizuj({w.nginx->adresHttps()}, u, potrzeba);
    }

    std::int64_t bajty1 = 0;
};

TEST_F(UsterkiDysku, FullFileSystem) {
    Montowanie tmpfs(dane, bajty1 + (1 << 20));
    if (!tmpfs.dziala()) GTEST_SKIP() << "no full file system to try: " << tmpfs.blad;
    zainstaluj();

    // The space check sees the volume too small: nothing is written.
    std::int64_t potrzeba = 0;
    EXPECT_EQ(uruchom(ustawienia, &potrzeba), Stan::brakMiejsca);
    EXPECT_GT(potrzeba, bajty1);
    EXPECT_EQ(roznice(plikiGry(dane), plikiFolderu(w.zrodlo1)), "");
    wydanie1Cale();

    // Told there is room, the rebuild runs into the full volume: a failed write ends the run
    // before anything moves.
    UstawieniaSilnika klamstwo = ustawienia;
    klamstwo.wolneMiejsce = [](const std::string&) { return std::int64_t{1} << 40; };
    EXPECT_EQ(uruchom(klamstwo), Stan::brakSieci);
    EXPECT_NE(log().find("nie można zapisać, błąd " + std::to_string(ENOSPC)), std::string::npos);
    wydanie1Cale();

    // Room again: the update completes, reusing what the copies hold.
    ASSERT_TRUE(tmpfs.zmien(std::int64_t{128} << 20, false));
    EXPECT_EQ(uruchom(ustawienia), Stan::gotowe);
    EXPECT_EQ(roznice(plikiGry(dane), plikiFolderu(w.zrodlo2)), "");

    Wyniki tabela("dysk-pelny");
    tabela.wiersz("Disk fault", "volume too small for the update (real free-space check)", 1,
                  "held: brakMiejsca with the need set, nothing written");
    tabela.wiersz("Disk fault", "volume fills up during the download (free-space check passed)", 1,
                  "held: brakSieci, release 1 intact and playable; with room, next run complete");
    if (!HasFailure()) tabela.zapisz();
}

TEST_F(UsterkiDysku, ReadOnlyGameFolder) {
    Montowanie tmpfs(dane, std::int64_t{256} << 20);
    bool root = tmpfs.dziala();
    zainstaluj();
    if (root) {
        ASSERT_TRUE(tmpfs.zmien(std::int64_t{256} << 20, true));
    } else if (::geteuid() == 0) {
        GTEST_SKIP() << "root ignores permission bits and no read-only mount was possible: "
                     << tmpfs.blad;
    } else {
        for (auto& p : fs::recursive_directory_iterator(dane)) {
            if (p.is_directory())
                fs::permissions(p.path(), fs::perms::owner_write, fs::perm_options::remove);
        }
        fs::permissions(dane, fs::perms::owner_write, fs::perm_options::remove);
    }
    EXPECT_EQ(uruchom(ustawienia), Stan::bladPlikow);
    EXPECT_NE(log().find("nie można utworzyć "), std::string::npos);
    wydanie1Cale();

    if (root) {
        ASSERT_TRUE(tmpfs.zmien(std::int64_t{256} << 20, false));
    } else {
        fs::permissions(dane, fs::perms::owner_write, fs::perm_options::add);
        for (auto& p : fs::recursive_directory_iterator(dane)) {
            if (p.is_directory())
                fs::permissions(p.path(), fs::perms::owner_write, fs::perm_options::add);
        }
    }
    EXPECT_EQ(uruchom(ustawienia), Stan::gotowe);
    EXPECT_EQ(roznice(plikiGry(dane), plikiFolderu(w.zrodlo2)), "");

    Wyniki tabela("dysk-tylko-odczyt");
    tabela.wiersz(
        "Disk fault",
        root ? "game folder on a read-only mount" : "game folder without write permission", 1,
        "held: bladPlikow, release 1 intact and playable; writable again, next run complete");
    if (!HasFailure()) tabela.zapisz();
}

// A folder standing where a file of the release must go: an empty one of someone's at the first
// installation, or one with a foreign file in it at an update.
struct FolderNaPlik {
    const char* nazwa;
    bool aktualizacja;  // release 1 installed, then release 3 changes the blocked file
    const char* obcy;   // a foreign file inside the folder; empty: only an empty subfolder
};

void PrintTo(const FolderNaPlik& f, std::ostream* os) {
    *os << f.nazwa;
}

class FolderWMiejscuPliku : public UsterkiDysku,
                            public ::testing::WithParamInterface<FolderNaPlik> {};

TEST_P(FolderWMiejscuPliku, EndsInBladPlikowNeverPlayableAndClearedTheNextRunCompletes) {
    const FolderNaPlik& f = GetParam();
    std::string zrodlo = w.zrodlo1;
    if (f.aktualizacja) {
        zainstaluj();
        fs::remove(dane + "/gra/male/plik4.txt");
        w.poloz(w.zrodlo2, "male/plik4.txt", "zmieniony\n");
        ASSERT_EQ(w.wydajZ(w.zrodlo2, 3), "");
        zrodlo = w.zrodlo2;
    }
    const std::string folder = dane + "/gra/male/plik4.txt";
    if (*f.obcy) {
        w.poloz(folder, f.obcy, "nie z gry\n");
    } else {
        fs::create_directories(folder + "/x");
    }

    EXPECT_EQ(uruchom(ustawienia), Stan::bladPlikow);
    EXPECT_EQ(ileLiniiLogu(log(), "nie można podmienić male/plik4.txt, błąd "), 1);
    if (*f.obcy) {
        EXPECT_EQ(czytajPlik(folder + "/" + f.obcy), "nie z gry\n");
    }
    if (!f.aktualizacja) {
        EXPECT_FALSE(fs::exists(dane + "/gra/.stan"));
    }
    // Never reported playable in that state.
    {
        Aktualizacja a(
            dane, {bezSerwera.adres()}, true, [] { return false; }, ustawienia);
        Postep postep;
        EXPECT_EQ(a.aktualizuj(false, true, postep), Stan::brakSieci);
    }
    fs::remove_all(folder);
    EXPECT_EQ(uruchom(ustawienia), Stan::gotowe);
    EXPECT_EQ(roznice(plikiGry(dane), plikiFolderu(zrodlo)), "");

    if (!f.aktualizacja) return;
    Wyniki tabela("dysk-folder");
    tabela.wiersz("Disk fault", "a folder with foreign files where a game file must go", 1,
                  "held: bladPlikow, never reported playable, foreign file kept; cleared, next run "
                  "complete");
    if (!HasFailure()) tabela.zapisz();
}

INSTANTIATE_TEST_SUITE_P(Przypadki, FolderWMiejscuPliku,
                         ::testing::Values(FolderNaPlik{"FirstInstallation", false, ""},
                                           FolderNaPlik{"Update", true, "czyjs.txt"}),
                         [](const auto& i) { return std::string(i.param.nazwa); });

// What an interrupted or tampered run left beside release 1 when release 2 comes: a copy of the
// rebuild's own naming where the update needs the place, an orphaned copy of a file release 2
// drops, or a link at a copy's path pointing out of the game folder.
struct Pozostalosc {
    const char* nazwa;
    const char* sciezka;  // in the game folder
    bool dowiazanie;      // a link to a file outside, else a stale copy
    const char* wiersz;   // what was tried, for the reliability table
};

void PrintTo(const Pozostalosc& p, std::ostream* os) {
    *os << p.nazwa;
}

class Pozostalosci : public UsterkiDysku, public ::testing::WithParamInterface<Pozostalosc> {};

TEST_P(Pozostalosci, TheUpdateCompletesWithTheNewLayoutAndNothingOutsideIsWritten) {
    const Pozostalosc& p = GetParam();
    zainstaluj();
    const std::string gra = dane + "/gra/";
    const std::string ofiara = w.tmp / "ofiara";
    zapiszPlik(ofiara, "nie z gry\n");
    fs::create_directories(fs::path(gra + p.sciezka).parent_path());
    if (p.dowiazanie) {
        fs::create_symlink(ofiara, gra + p.sciezka);
    } else {
        zapiszPlik(gra + p.sciezka, "stara kopia");
    }
    zapiszPlik(gra + "obcy.nowy", "czyjs\n");  // of no name the engine makes: stays

    EXPECT_EQ(uruchom(ustawienia), Stan::gotowe) << log();
    auto pliki = plikiGry(dane);
    EXPECT_EQ(pliki["obcy.nowy"], "czyjs\n");
    pliki.erase("obcy.nowy");
    EXPECT_EQ(roznice(pliki, plikiFolderu(w.zrodlo2)), "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(gra + p.sciezka))) << p.sciezka;
    EXPECT_EQ(czytajPlik(ofiara), "nie z gry\n");
    EXPECT_EQ(uruchom(ustawienia), Stan::gotowe);
    EXPECT_EQ(aktualizuj({bezSerwera.adres()}, ustawienia), Stan::brakSieciAleMozna);

    Wyniki tabela(std::string("dysk-pozostalosc-") + p.nazwa);
    tabela.wiersz("Disk fault", p.wiersz, 1,
                  p.dowiazanie ? "held: gotowe with the new layout, the link's target untouched"
                               : "held: gotowe with the new layout, the copy gone, a foreign "
                                 "\".nowy\" file kept; offline brakSieciAleMozna");
    if (!HasFailure()) tabela.zapisz();
}

INSTANTIATE_TEST_SUITE_P(
    Przypadki, Pozostalosci,
    ::testing::Values(
        Pozostalosc{"CopyInAFolderThatBecomesAFile", "katalog/x.txt.nowy", false,
                    "leftover copies: a stale copy inside a folder that becomes a file"},
        Pozostalosc{"CopyWhereAStandInFolderMustGo", "zmiana.nowy", false,
                    "leftover copies: a stale copy of a file that becomes a folder"},
        Pozostalosc{"CopyOfADroppedFile", "usuwany/a.txt.nowy", false,
                    "leftover copies: a stale copy of a file the update drops"},
        Pozostalosc{"LinkAtTheCopyOfAChangedFile", "data/duzy1.pak.nowy", true,
                    "links: a link out of the game folder at the copy of a changed file"},
        Pozostalosc{"LinkAtTheCopyOfANewFile", "nowe/duzy3.pak.nowy", true,
                    "links: a link out of the game folder at the copy of a new file"}),
    [](const auto& i) { return std::string(i.param.nazwa); });

// More files to rebuild than the open-file limit lets the driver hold open at once: they are
// built and checked in parts, moved into place together, and nothing is left over.
TEST_F(UsterkiDysku, MoreFilesThanTheOpenFileLimit) {
    const std::string zrodlo = w.tmp / "wiele";
    const int plikow = 1500;
    for (int i = 0; i < plikow; ++i) {
        w.poloz(zrodlo, "male/p" + std::to_string(i) + ".txt", std::to_string(i) + "\n");
    }
    w.poloz(zrodlo, "data/duzy.pak", losowe(3 << 20, 9));
    ASSERT_EQ(w.wydajZ(zrodlo, 2), "");
    const rlim_t limit = 1024;
    Sterownik s(dane, w.nginx->adresHttps(), w.nginx->plikCA(), {}, false, limit);
    EXPECT_EQ(s.czekaj().stan, "gotowe");
    EXPECT_EQ(roznice(plikiGry(dane), plikiFolderu(zrodlo)), "");
    EXPECT_EQ(uruchomSterownik(dane, w.nginx->adresHttps(), w.nginx->plikCA()).stan, "gotowe");

    Wyniki tabela("dysk-limit-plikow");
    tabela.wiersz("Descriptors",
                  "first installation of " + std::to_string(plikow + 1) +
                      " files under an open-file limit of " + std::to_string(limit),
                  1, "held: gotowe, every file byte-equal, nothing left beside them");
    if (!HasFailure()) tabela.zapisz();
}

// Many runs of every kind in one process: the open descriptors come back to where they were.
TEST_F(UsterkiDysku, DescriptorsNeverLeak) {
    zainstaluj();
    ASSERT_EQ(uruchom(ustawienia), Stan::gotowe);
    SerwerUsterek usterek;
    ASSERT_TRUE(usterek.dziala());
    for (const auto& [p, t] : plikiFolderu(w.magazyn))
        usterek.ustaw("/" + p, Odpowiedz::zwykla(200, t));
    Spis spis = *czytajSpis(w.tekstSpisu());
    const Plik& duzy = spis.at("data/duzy1.pak");
    std::string kawalek = "/" + sciezkaKawalka(duzy.kawalki.front());
    usterek.ustaw(kawalek, Odpowiedz::zwykla(200, losowe(duzy.kawalki.front().ile, 5)));

    auto przebieg = [&](int i) {
        Postep postep;
        switch (i % 5) {
            case 0: {  // nothing changed
                Aktualizacja a(
                    dane, {w.nginx->adresHttps()}, true, [] { return false; }, ustawienia);
                return a.aktualizuj(false, true, postep) == Stan::gotowe;
            }
            case 1: {  // a damaged file repaired: verification, rebuild, move, save
                zapiszPlik(dane + "/gra/data/duzy1.pak", "zepsuty");
                Aktualizacja a(
                    dane, {w.nginx->adresHttps()}, true, [] { return false; }, ustawienia);
                return a.aktualizuj(true, true, postep) == Stan::gotowe;
            }
            case 2: {  // a chunk that never verifies, after the file was damaged again
                zapiszPlik(dane + "/gra/data/duzy1.pak", "zepsuty");
                Aktualizacja a(
                    dane, {usterek.adres()}, true, [] { return false; }, ustawienia);
                return a.aktualizuj(true, true, postep) == Stan::brakSieci;
            }
            case 3: {  // no network
                Aktualizacja a(
                    dane, {bezSerwera.adres()}, true, [] { return false; }, ustawienia);
                return a.aktualizuj(false, true, postep) == Stan::brakSieci;
            }
            default: {  // the game runs while files must be rewritten
                Aktualizacja a(
                    dane, {w.nginx->adresHttps()}, true, [] { return true; }, ustawienia);
                return a.aktualizuj(false, true, postep) == Stan::graDziala;
            }
        }
    };
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(przebieg(i)) << i;  // libraries settle in
    ASSERT_TRUE(przebieg(1));
    int przed = otwarteDeskryptory();
    const int przebiegow = 100;
    for (int i = 0; i < przebiegow; ++i) ASSERT_TRUE(przebieg(i)) << "run " << i;
    ASSERT_TRUE(przebieg(1));
    // The fault server closes its side of a connection a moment after the client did.
    int po = otwarteDeskryptory();
    for (int i = 0; i < 500 && po > przed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        po = otwarteDeskryptory();
    }
    EXPECT_EQ(po, przed);
    EXPECT_EQ(roznice(plikiGry(dane), plikiFolderu(w.zrodlo2)), "");

    Wyniki tabela("dysk-deskryptory");
    tabela.wiersz("Descriptors",
                  "engine runs in one process (unchanged, repair, damaged chunk, no network, game "
                  "running)",
                  przebiegow,
                  "held: open descriptors before and after equal (" + std::to_string(przed) + ")");
    if (!HasFailure()) tabela.zapisz();
}

}  // namespace
}  // namespace zimbrel
