#include "engine/planowanie.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>

#include "shared/skrot.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel {
namespace {

using testy::FolderTymczasowy;
using testy::zapiszPlik;

using Lista = std::vector<std::string_view>;

class Flaga : public Zatrzymanie {
  public:
    bool stop() const override { return f.load(); }
    std::atomic<bool> f{false};
};

Plik plikZ(const std::string& tresc) {
    return Plik{skrotDanych(tresc), static_cast<std::int64_t>(tresc.size()), {}};
}

// A game folder with files, the target manifest and what was installed with fingerprints.
class PlanowanieTest : public ::testing::Test {
  protected:
    void SetUp() override { gra = folder.sciezka() + "/"; }
    void poloz(const std::string& p, const std::string& tresc) { testy::polozPlik(gra + p, tresc); }
    void zapamietaj(const std::string& p) {
        spis[p] = plikZ(testy::czytajPlik(gra + p));
        slady[p] = *sladPliku(gra + p);
    }
    FolderTymczasowy folder;
    std::string gra;
    Spis cel, spis;
    Slady slady;
};

TEST_F(PlanowanieTest, ClassifiesByTheCheapestEvidence) {
    poloz("a/rowny", "bez zmian");  // fingerprint matches, digest unchanged: stays
    zapamietaj("a/rowny");
    cel["a/rowny"] = plikZ("bez zmian");
    poloz("zmieniony", "stara tresc");  // fingerprint matches, new digest: rebuilt unread
    zapamietaj("zmieniony");
    cel["zmieniony"] = plikZ("nowa  tresc");
    poloz("dotkniety", "tresc");  // touched since the save: verified
    zapamietaj("dotkniety");
    slady["dotkniety"].czas += 1;
    cel["dotkniety"] = plikZ("tresc");
    poloz("obcy", "12345");  // not installed by us, right size: verified
    cel["obcy"] = plikZ("abcde");
    poloz("krotki", "1234");  // wrong size: rebuilt
    cel["krotki"] = plikZ("abcde");
    cel["brak"] = plikZ("x");                             // missing: rebuilt
    std::filesystem::create_directories(gra + "folder");  // a folder where a file goes
    cel["folder"] = plikZ("");

    Plan plan = klasyfikuj(gra, cel, false, spis, slady);
    EXPECT_EQ(plan.doPobrania, (Lista{"brak", "folder", "krotki", "zmieniony"}));
    EXPECT_EQ(plan.doSprawdzenia, (Lista{"dotkniety", "obcy"}));
    // Every file not to be rebuilt keeps the fingerprint it had when it was judged.
    EXPECT_EQ(plan.slady, (Slady{{"a/rowny", *sladPliku(gra + "a/rowny")},
                                 {"dotkniety", *sladPliku(gra + "dotkniety")},
                                 {"obcy", *sladPliku(gra + "obcy")}}));

    // A repair reads every file of the right size, fingerprints notwithstanding.
    plan = klasyfikuj(gra, cel, true, spis, slady);
    EXPECT_EQ(plan.doPobrania, (Lista{"brak", "folder", "krotki"}));
    EXPECT_EQ(plan.doSprawdzenia, (Lista{"a/rowny", "dotkniety", "obcy", "zmieniony"}));
}

TEST_F(PlanowanieTest, VerificationKeepsGoodFilesAndAppendsBadOnes) {
    poloz("a", "dobry");
    poloz("b", "zly!!");
    poloz("c", "");
    cel = {{"a", plikZ("dobry")}, {"b", plikZ("dobry")}, {"c", plikZ("")}, {"d", plikZ("d")}};
    Plan plan = klasyfikuj(gra, cel, false, spis, slady);
    EXPECT_EQ(plan.doPobrania, (Lista{"d"}));

    Flaga stop;
    Postep postep;
    EXPECT_TRUE(sprawdzPliki(gra, cel, plan, stop, postep));
    EXPECT_EQ(plan.doPobrania, (Lista{"d", "b"}));
    EXPECT_TRUE(plan.doSprawdzenia.empty());
    EXPECT_EQ(plan.slady, (Slady{{"a", *sladPliku(gra + "a")}, {"c", *sladPliku(gra + "c")}}));
    EXPECT_EQ(postep.a(), 3);
    EXPECT_EQ(postep.b(), 10);
    EXPECT_EQ(postep.c(), 10);
}

// Files are hashed side by side: the damaged ones among many are found wherever they are, and
// appended in path order whatever order the hashing finished in.
TEST_F(PlanowanieTest, VerificationFindsTheDamagedFilesAmongMany) {
    Lista zle;
    for (int i = 0; i < 500; ++i) {
        std::string p = "f" + std::to_string(1000 + i);
        // One file of 3 MiB (hashed in several blocks), the rest small.
        std::string tresc = i == 250 ? std::string(3 * 1048576 + 7, 'x') : "plik " + p;
        cel[p] = plikZ(tresc);
        if (i % 97 == 3 || i == 250) {
            tresc.back() = '!';
            zle.push_back(cel.find(p)->first);
        }
        poloz(p, tresc);
    }
    Plan plan = klasyfikuj(gra, cel, false, spis, slady);
    ASSERT_EQ(plan.doSprawdzenia.size(), 500u);
    Flaga stop;
    Postep postep;
    EXPECT_TRUE(sprawdzPliki(gra, cel, plan, stop, postep));
    EXPECT_EQ(plan.doPobrania, zle);
    EXPECT_EQ(plan.slady.size(), 500 - zle.size());
    EXPECT_FALSE(plan.slady.contains("f1250"));
    EXPECT_EQ(postep.b(), sumaRozmiarow(cel, [&] {
                  Lista wszystkie;
                  for (const auto& [p, plik] : cel) wszystkie.push_back(p);
                  return wszystkie;
              }()));
}

TEST_F(PlanowanieTest, StopDuringVerificationFailsEveryRemainingFile) {
    for (const char* p : {"a", "b", "c"}) {
        poloz(p, "tresc");
        cel[p] = plikZ("tresc");
    }
    Plan plan = klasyfikuj(gra, cel, false, spis, slady);
    Flaga stop;
    stop.f = true;
    Postep postep;
    EXPECT_FALSE(sprawdzPliki(gra, cel, plan, stop, postep));
    EXPECT_EQ(plan.doPobrania, (Lista{"a", "b", "c"}));
    EXPECT_EQ(postep.b(), 15);
}

TEST_F(PlanowanieTest, EmptyVerifyListLeavesProgressAlone) {
    Plan plan;
    Flaga stop;
    Postep postep;
    postep.ustawA(2);
    EXPECT_TRUE(sprawdzPliki(gra, cel, plan, stop, postep));
    EXPECT_EQ(postep.a(), 2);
    EXPECT_EQ(potrzebneMiejsce(0), 52428800);
}

}  // namespace
}  // namespace zimbrel
