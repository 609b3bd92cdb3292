#include "engine/aktualizacja.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <optional>

#include "engine/szybkie_sprawdzenie.h"
#include "release/spis.h"
#include "shared/log.h"
#include "shared/skrot.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel {
namespace {

using testy::czytajPlik;
using testy::FolderTymczasowy;
using testy::zapiszPlik;

// The manifest text of `pliki` (path, content), each cut into plain chunks of `kawalek` bytes.
std::string spisZ(const std::vector<std::pair<std::string, std::string>>& pliki,
                  std::size_t kawalek = 4) {
    Spis spis;
    for (const auto& [sciezka, tresc] : pliki) {
        Plik& p = spis[sciezka];
        p.sha = skrotDanych(tresc);
        p.ile = static_cast<std::int64_t>(tresc.size());
        for (std::size_t i = 0; i < tresc.size(); i += kawalek) {
            std::string k = tresc.substr(i, kawalek);
            p.kawalki.push_back(Kawalek{skrotDanych(k), static_cast<std::int64_t>(k.size()), 0});
        }
    }
    return tekstSpisu(spis);
}

// A data folder with an installation made by hand, and engines working on it without network:
// no address at all, so every fetch ends at once with nothing.
class AktualizacjaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gra = folder.sciezka() + "/gra/";
        ustawSciezkeLogu(folder / "zimbrel-start.log");
    }
    void TearDown() override { ustawSciezkeLogu(""); }

    std::unique_ptr<Aktualizacja> silnik(std::vector<std::string> adresy = {}, bool staly = true) {
        return std::make_unique<Aktualizacja>(
            folder.sciezka(), std::move(adresy), staly, [this] { return graDziala; }, ustawienia);
    }
    void poloz(const std::string& p, const std::string& tresc) { testy::polozPlik(gra + p, tresc); }
    // Installs `pliki` as release `numer` and saves the state through an engine.
    void zainstaluj(const std::vector<std::pair<std::string, std::string>>& pliki,
                    std::int64_t numer = 3, const std::vector<std::string>& adresy = {}) {
        for (const auto& [p, t] : pliki) poloz(p, t);
        tekst = spisZ(pliki);
        auto a = silnik();
        ASSERT_TRUE(a->zapiszStan(tekst, *czytajSpis(tekst), numer, adresy));
    }
    std::string log() { return czytajPlik(folder / "zimbrel-start.log"); }
    // Moves the modification time of `p` so that its fingerprint changes.
    void dotknij(const std::string& p) {
        struct utimbuf czas {
            1000000000, 1000000000
        };
        ASSERT_EQ(::utime((gra + p).c_str(), &czas), 0);
    }

    FolderTymczasowy folder;
    std::string gra;
    std::string tekst;
    bool graDziala = false;
    UstawieniaSilnika ustawienia;
};

const std::vector<std::pair<std::string, std::string>> gra1 = {
    {"ZimbrelGra.app/Contents/MacOS/zimbrel-gra", "#!/bin/sh\nexit 0\n"},
    {"data/a.pak", "aaaabbbbccccdddd"},
    {"pusty", ""},
};

TEST_F(AktualizacjaTest, NothingInstalled) {
    auto a = silnik({"https://a/aktualizacje/"}, false);
    EXPECT_EQ(a->gra, folder.sciezka() + "/gra/");
    EXPECT_EQ(a->program, folder.sciezka() + "/program");
    EXPECT_EQ(a->numer(), 0);
    EXPECT_TRUE(a->spis().empty() && a->slady().empty() && a->spisTekst().empty());
    EXPECT_EQ(a->adresy(), std::vector<std::string>{"https://a/aktualizacje/"});
    Postep postep;
    postep.ustawA(3);
    EXPECT_EQ(silnik()->aktualizuj(false, false, postep), Stan::brakSieci);
    EXPECT_EQ(postep.a(), 0);
    EXPECT_EQ(silnik()->aktualizuj(true, false, postep), Stan::brakSieci);
}

TEST_F(AktualizacjaTest, StateReadsBackWhatWasSaved) {
    zainstaluj(gra1, 42, {"X", "Y"});
    std::string stan = czytajPlik(gra + ".stan");
    std::string naglowek = "ZBSTAN1 42 " + skrotDanych(tekst) + "\nadres X\nadres Y\nf ";
    EXPECT_EQ(stan.substr(0, naglowek.size()), naglowek);
    EXPECT_EQ(czytajPlik(gra + ".spis"), tekst);

    auto a = silnik({"Y", "Z"}, false);
    EXPECT_EQ(a->numer(), 42);
    EXPECT_EQ(a->spisTekst(), tekst);
    EXPECT_EQ(a->spis(), *czytajSpis(tekst));
    EXPECT_EQ(a->adresy(), (std::vector<std::string>{"X", "Y", "Z"}));
    ASSERT_EQ(a->slady().size(), 3u);
    EXPECT_EQ(a->slady().at("data/a.pak"), *sladPliku(gra + "data/a.pak"));
    EXPECT_TRUE(a->sladyZgodne());
    EXPECT_EQ(silnik({"Y", "Z"}, true)->adresy(), (std::vector<std::string>{"Y", "Z"}));

    // Repeats among the remembered addresses stay; configured ones already listed are not added.
    zainstaluj(gra1, 42, {"X", "Y", "X"});
    EXPECT_EQ(silnik({"Y", "Z", "Z"}, false)->adresy(),
              (std::vector<std::string>{"X", "Y", "X", "Z"}));
}

TEST_F(AktualizacjaTest, UnusableStateKeepsTheManifestOnly) {
    zainstaluj(gra1, 42, {"X"});
    std::string stan = czytajPlik(gra + ".stan");
    auto sprawdz = [&](const std::string& opis) {
        auto a = silnik({"Y"}, false);
        EXPECT_EQ(a->spisTekst(), tekst) << opis;
        EXPECT_EQ(a->spis().size(), 3u) << opis;
        EXPECT_EQ(a->numer(), 0) << opis;
        EXPECT_TRUE(a->slady().empty()) << opis;
        EXPECT_EQ(a->adresy(), std::vector<std::string>{"Y"}) << opis;
        EXPECT_FALSE(a->sladyZgodne()) << opis;
    };
    std::filesystem::remove(gra + ".stan");
    sprawdz("no .stan");
    std::string inny = stan;
    inny[12] = inny[12] == 'a' ? 'b' : 'a';  // the header digest of another manifest
    zapiszPlik(gra + ".stan", inny);
    sprawdz("digest of another manifest");
    zapiszPlik(gra + ".stan", "ZBSTAN1 4x " + stan.substr(11));
    sprawdz("letters in the number");

    // A manifest that does not parse loads nothing at all.
    zapiszPlik(gra + ".stan", stan);
    zapiszPlik(gra + ".spis", "ZBSPIS1\n");
    auto a = silnik();
    EXPECT_TRUE(a->spisTekst().empty());
    EXPECT_EQ(a->numer(), 0);
}

TEST_F(AktualizacjaTest, SaveWithAMissingFileTouchesNothing) {
    zainstaluj(gra1, 42);
    std::string stan = czytajPlik(gra + ".stan");
    auto a = silnik();
    std::string nowy = spisZ({{"data/a.pak", "aaaabbbbccccdddd"}, {"brak", "x"}});
    EXPECT_FALSE(a->zapiszStan(nowy, *czytajSpis(nowy), 43, {}));
    EXPECT_EQ(czytajPlik(gra + ".stan"), stan);
    EXPECT_EQ(czytajPlik(gra + ".spis"), tekst);
    EXPECT_EQ(a->numer(), 42);
    EXPECT_EQ(a->spisTekst(), tekst);
}

TEST_F(AktualizacjaTest, OfflineQuickCheck) {
    zainstaluj(gra1);
    Postep postep;
    EXPECT_EQ(silnik()->aktualizuj(false, false, postep), Stan::brakSieciAleMozna);
    dotknij("data/a.pak");  // same content, new time
    EXPECT_EQ(silnik()->aktualizuj(false, false, postep), Stan::brakSieci);
    std::filesystem::remove(gra + ".stan");
    zainstaluj(gra1);
    std::filesystem::remove(gra + "pusty");
    EXPECT_EQ(silnik()->aktualizuj(false, false, postep), Stan::brakSieci);
}

// The quick check asks about the files in blocks side by side: one changed or missing file, or
// one missing record, among thousands fails it wherever it lies.
TEST_F(AktualizacjaTest, QuickCheckOverManyFilesFindsTheOneThatChanged) {
    std::vector<std::pair<std::string, std::string>> pliki;
    pliki.reserve(3000);
    for (int i = 0; i < 3000; ++i) {
        pliki.emplace_back("d" + std::to_string(i % 11) + "/f" + std::to_string(10000 + i),
                           std::to_string(i));
    }
    zainstaluj(pliki);
    auto a = silnik();
    EXPECT_EQ(a->skrotSpisu(), skrotDanych(tekst));
    EXPECT_TRUE(a->sladyZgodne());
    for (int i : {0, 1234, 2999}) {
        SCOPED_TRACE(i);
        const std::string& p = pliki[static_cast<std::size_t>(i)].first;
        dotknij(p);
        EXPECT_FALSE(silnik()->sladyZgodne());
        std::filesystem::remove(gra + p);
        EXPECT_FALSE(silnik()->sladyZgodne());
        zainstaluj(pliki);
        EXPECT_TRUE(silnik()->sladyZgodne());
    }
    // A record missing from ".stan" fails it too.
    std::string stan = czytajPlik(gra + ".stan");
    std::string linia = "f 4 " + std::to_string(silnik()->slady().at(pliki[2500].first).czas) +
                        " " + pliki[2500].first + "\n";
    ASSERT_NE(stan.find(linia), std::string::npos);
    zapiszPlik(gra + ".stan", stan.erase(stan.find(linia), linia.size()));
    EXPECT_EQ(silnik()->numer(), 3);
    EXPECT_FALSE(silnik()->sladyZgodne());
}

// The quick check walks ".spis" and ".stan" side by side; for any ".stan" it must answer as
// the check of both files read whole does (a later record wins, skipped lines are skipped),
// falling back to the whole reading where the side-by-side walk cannot tell.
TEST_F(AktualizacjaTest, TheQuickCheckFromTheFilesAgreesWithTheFullReading) {
    std::vector<std::pair<std::string, std::string>> pliki = gra1;
    for (const char* p : {"b/1", "b/2", "c", "d/e/f"}) pliki.emplace_back(p, std::string("x") + p);
    zainstaluj(pliki, 7, {"A"});
    const std::string zapisany = czytajPlik(gra + ".stan");
    // The header, the address line and the records, one line each.
    std::vector<std::string> linie;
    for (std::size_t od = 0, lf; (lf = zapisany.find('\n', od)) != std::string::npos; od = lf + 1)
        linie.push_back(zapisany.substr(od, lf - od + 1));
    ASSERT_EQ(linie.size(), 2 + pliki.size());
    const std::string naglowek = linie[0] + linie[1];
    const std::vector<std::string> rekordy(linie.begin() + 2, linie.end());
    auto razem = [](const std::vector<std::string>& r) {
        std::string t;
        for (const auto& l : r) t += l;
        return t;
    };
    auto inny = [](const std::string& rekord) {  // the record with another time
        std::string r = rekord;
        r.replace(r.find(' ', 2) + 1, 1, "9");
        return r;
    };
    auto bez = [&](std::size_t i) {
        auto r = rekordy;
        r.erase(r.begin() + static_cast<std::ptrdiff_t>(i));
        return r;
    };
    auto zamienione = rekordy;
    std::swap(zamienione[1], zamienione[2]);
    auto pominiety = rekordy;
    pominiety.insert(pominiety.begin() + 2, "f -1 5 b/2\n");
    auto inne = rekordy;
    inne.insert(inne.begin() + 1, "adres B\n");
    inne.insert(inne.begin() + 3, "cos innego\n");
    const struct {
        const char* nazwa;
        std::string stan;
    } przypadki[] = {
        {"as written", naglowek + razem(rekordy)},
        {"a later line wins, right", naglowek + inny(rekordy[2]) + razem(rekordy)},
        {"a later line wins, wrong", naglowek + razem(rekordy) + inny(rekordy[2])},
        {"another order", naglowek + razem(zamienione)},
        {"a missing record", naglowek + razem(bez(3))},
        {"the last record missing", naglowek + razem(bez(rekordy.size() - 1))},
        {"an extra record", naglowek + razem(rekordy) + "f 1 1 nie-ma\n"},
        {"a record the reader skips", naglowek + razem(pominiety)},
        {"other lines between", naglowek + razem(inne)},
        {"not UTF-8", naglowek + razem(rekordy) + "\xff\n"},
    };
    for (bool dotkniety : {false, true}) {
        if (dotkniety) dotknij("b/2");
        for (const auto& c : przypadki) {
            zapiszPlik(gra + ".stan", c.stan);
            const Zainstalowane calosc = wczytajPelne(gra);
            const bool oczekiwane = sladyZgodne(gra, calosc.spis, calosc.slady);
            EXPECT_EQ(silnik()->sladyZgodne(), oczekiwane) << c.nazwa << ", touched " << dotkniety;
            EXPECT_EQ(silnik()->numer(), calosc.numer) << c.nazwa;
        }
    }
    // The walk itself answers where it can, and says when it cannot.
    zapiszPlik(gra + ".stan", przypadki[0].stan);
    EXPECT_EQ(sladyZgodneZPlikow(gra, skrotDanych(tekst)), Zgodnosc::rozne);
    zapiszPlik(gra + ".stan", przypadki[3].stan);
    EXPECT_EQ(sladyZgodneZPlikow(gra, skrotDanych(tekst)), Zgodnosc::nieWiadomo);
}

TEST_F(AktualizacjaTest, OfflineRepairOfAnIntactFolderRewritesTheState) {
    zainstaluj(gra1, 7, {"X"});
    dotknij("data/a.pak");
    auto a = silnik();
    Postep postep;
    EXPECT_EQ(a->aktualizuj(true, false, postep), Stan::gotowe);
    EXPECT_EQ(a->numer(), 7);
    EXPECT_TRUE(a->sladyZgodne());
    EXPECT_EQ(silnik()->numer(), 7);
    EXPECT_EQ(postep.a(), 3);  // the rebuild check of an empty list
    EXPECT_EQ(log().find("  wydanie "), std::string::npos);
    EXPECT_NE(log().find("gra gotowa, wydanie 7"), std::string::npos);
}

TEST_F(AktualizacjaTest, OfflineRepairRebuildsFromLocalData) {
    zainstaluj(gra1);
    // Chunks reused from the old file: bytes appended to it, and a corrupt executable whose
    // complete copy lies ready from an interrupted run.
    zapiszPlik(gra + "data/a.pak", "aaaabbbbccccddddXX");
    zapiszPlik(gra + "ZimbrelGra.app/Contents/MacOS/zimbrel-gra", "zepsuty");
    zapiszPlik(gra + "ZimbrelGra.app/Contents/MacOS/zimbrel-gra.nowy", gra1[0].second);
    std::filesystem::remove(gra + "pusty");
    auto a = silnik();
    Postep postep;
    EXPECT_EQ(a->aktualizuj(true, false, postep), Stan::gotowe);
    for (const auto& [p, t] : gra1) EXPECT_EQ(czytajPlik(gra + p), t) << p;
    EXPECT_FALSE(std::filesystem::exists(gra + "ZimbrelGra.app/Contents/MacOS/zimbrel-gra.nowy"));
    struct stat s {};
    ASSERT_EQ(::stat((gra + "ZimbrelGra.app/Contents/MacOS/zimbrel-gra").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0755u);
    ASSERT_EQ(::stat((gra + "data/a.pak").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0644u);
    EXPECT_EQ(postep.a(), 3);
    EXPECT_EQ(postep.b(), postep.c());
    EXPECT_TRUE(silnik()->sladyZgodne());
}

TEST_F(AktualizacjaTest, OfflineRepairThatNeedsTheServer) {
    zainstaluj(gra1);
    zapiszPlik(gra + "data/a.pak", "aaaaBBBBccccdddd");
    std::string stan = czytajPlik(gra + ".stan");
    Postep postep;
    EXPECT_EQ(silnik()->aktualizuj(true, false, postep), Stan::brakSieci);
    EXPECT_NE(log().find("wydanie 3: plików 1, kawałków 1, bajtów 4"), std::string::npos);
    EXPECT_EQ(czytajPlik(gra + "data/a.pak"), "aaaaBBBBccccdddd");
    EXPECT_EQ(czytajPlik(gra + "data/a.pak.nowy"), std::string("aaaa\0\0\0\0ccccdddd", 16));
    EXPECT_EQ(czytajPlik(gra + ".stan"), stan);
}

// What stops a repair of release 1 before its files move, or lets it through.
struct Przeszkoda {
    const char* nazwa;
    bool graDziala;
    std::optional<std::int64_t> wolne;  // the free space the run is told; nothing: not set
    bool uszkodzony;  // data/a.pak longer than in the manifest, so that the run rebuilds it
    bool folder;      // a folder where data/a.pak must go, its verified copy built beside it
    Stan stan;
    std::int64_t potrzeba;  // the space the run asks for; -1: not checked
};

void PrintTo(const Przeszkoda& p, std::ostream* os) {
    *os << p.nazwa;
}

const Przeszkoda przeszkody[] = {
    {"GameRunning", true, std::nullopt, true, false, Stan::graDziala, -1},
    {"TooLittleSpace", false, 1000, true, false, Stan::brakMiejsca, 16 + 52428800},
    {"FreeSpaceNotKnown", false, 0, true, false, Stan::gotowe, -1},  // 0: not known
    {"NoRoomForTheReserve", false, 52428799, false, false, Stan::brakMiejsca, 52428800},
    {"FolderInTheWay", false, std::nullopt, false, true, Stan::bladPlikow, -1},
};

class PrzeszkodaTest : public AktualizacjaTest, public ::testing::WithParamInterface<Przeszkoda> {};

TEST_P(PrzeszkodaTest, RepairEndsAsItMust) {
    const Przeszkoda& p = GetParam();
    zainstaluj(gra1);
    if (p.uszkodzony) zapiszPlik(gra + "data/a.pak", "aaaabbbbccccddddXX");
    if (p.folder) {
        // The copy is built, the move fails.
        std::filesystem::remove(gra + "data/a.pak");
        std::filesystem::create_directories(gra + "data/a.pak/x");
        zapiszPlik(gra + "data/a.pak.nowy", gra1[1].second);
    }
    graDziala = p.graDziala;
    if (p.wolne) {
        ustawienia.wolneMiejsce = [ile = *p.wolne](const std::string&) {
            return std::optional<std::int64_t>(ile);
        };
    }
    auto a = silnik();
    Postep postep;
    EXPECT_EQ(a->aktualizuj(true, false, postep), p.stan);
    if (p.potrzeba >= 0) {
        EXPECT_EQ(a->potrzeba(), p.potrzeba);
    }
    if (p.graDziala) {
        EXPECT_FALSE(std::filesystem::exists(gra + "data/a.pak.nowy"));
    }
    if (p.folder) {
        EXPECT_NE(log().find("nie można podmienić data/a.pak, błąd "), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(gra + ".stan"));
        EXPECT_EQ(silnik()->numer(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Przeszkody, PrzeszkodaTest, ::testing::ValuesIn(przeszkody),
                         [](const auto& i) { return std::string(i.param.nazwa); });

TEST_F(AktualizacjaTest, CopiesThatCannotBeOpenedOrDoNotVerify) {
    zainstaluj(gra1);
    zapiszPlik(gra + "data/a.pak", "aaaabbbbccccddddXX");
    // A link on the way to the copy is never followed: the copy cannot be made.
    std::filesystem::rename(gra + "data", gra + "dane");
    std::filesystem::create_directory_symlink(gra + "dane", gra + "data");
    Postep postep;
    EXPECT_EQ(silnik()->aktualizuj(true, false, postep), Stan::bladPlikow);
    EXPECT_NE(log().find("  nie można utworzyć data/a.pak, błąd 20\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(gra + "dane/a.pak.nowy"));
    std::filesystem::remove(gra + "data");
    std::filesystem::rename(gra + "dane", gra + "data");

    // Every chunk verifies but the whole file does not: the copy is deleted.
    std::string zly = spisZ({{"f", "abcdefgh"}});
    std::string sha = skrotDanych(std::string_view("abcdefgh"));
    zly.replace(zly.find(sha), 64, skrotDanych(std::string_view("innytekst")));
    poloz("f", "abcdefgh");
    ASSERT_TRUE(silnik()->zapiszStan(zly, *czytajSpis(zly), 4, {}));
    EXPECT_EQ(silnik()->aktualizuj(true, false, postep), Stan::bladPlikow);
    EXPECT_NE(log().find("  zły skrót f\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(gra + "f.nowy"));
    EXPECT_EQ(czytajPlik(gra + "f"), "abcdefgh");
    EXPECT_EQ(silnik()->numer(), 4);
}

}  // namespace
}  // namespace zimbrel
