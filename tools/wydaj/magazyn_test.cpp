#include "tools/wydaj/magazyn.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel {
namespace {

using testy::FolderTymczasowy;
using testy::plikiFolderu;
using testy::polozPlik;

// Files written in a batch show under their names only once it is put into place, whole and
// with mode 0644; an abandoned batch leaves nothing behind.
TEST(MagazynTest, ABatchGoesIntoPlaceWholeOrNotAtAll) {
    FolderTymczasowy f;
    Magazyn m(f / "magazyn");
    const std::map<std::string, std::string> oczekiwane = {{"k/ab/jeden", "jeden"},
                                                           {"k/cd/dwa.z", std::string(70000, 'x')}};
    for (const auto& [sciezka, tresc] : oczekiwane) ASSERT_TRUE(m.zapiszWPartii(sciezka, tresc));
    EXPECT_FALSE(m.rozmiar("k/ab/jeden"));
    ASSERT_TRUE(m.dokonczPartie());
    ASSERT_TRUE(m.utrwalFoldery());
    EXPECT_EQ(plikiFolderu(f / "magazyn"), oczekiwane);
    struct stat st;
    ASSERT_EQ(::stat((f / "magazyn/k/ab/jeden").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    ASSERT_TRUE(m.zapiszWPartii("k/ab/trzy", "trzy"));
    m.porzucPartie();
    EXPECT_EQ(plikiFolderu(f / "magazyn"), oczekiwane);
    EXPECT_TRUE(m.dokonczPartie());
    EXPECT_EQ(plikiFolderu(f / "magazyn"), oczekiwane);
}

// A full batch goes into place by itself, before the end of the run.
TEST(MagazynTest, AFullBatchGoesIntoPlaceOnItsOwn) {
    FolderTymczasowy f;
    Magazyn m(f / "magazyn");
    for (std::size_t i = 0; i < Magazyn::najwiecejWPartii; ++i)
        ASSERT_TRUE(m.zapiszWPartii("k/" + std::to_string(i % 7) + "/" + std::to_string(i), "x"));
    EXPECT_EQ(plikiFolderu(f / "magazyn").size(), Magazyn::najwiecejWPartii);
    ASSERT_TRUE(m.zapiszWPartii("k/0/ostatni", "y"));
    EXPECT_FALSE(m.rozmiar("k/0/ostatni"));
    ASSERT_TRUE(m.dokonczPartie());
    EXPECT_EQ(m.rozmiar("k/0/ostatni"), 1);
}

// A file that cannot go into place fails its batch, named; the files before it stay in place,
// and no temporary file is left.
TEST(MagazynTest, AFileThatCannotGoIntoPlaceFailsTheBatch) {
    FolderTymczasowy f;
    ASSERT_TRUE(polozPlik(f / "magazyn/k/zajete/plik", "z"));
    Magazyn m(f / "magazyn");
    ASSERT_TRUE(m.zapiszWPartii("k/a", "1"));
    ASSERT_TRUE(m.zapiszWPartii("k/zajete", "2"));
    ASSERT_TRUE(m.zapiszWPartii("k/b", "3"));
    auto w = m.dokonczPartie();
    ASSERT_FALSE(w);
    EXPECT_NE(w.blad().find("magazyn/k/zajete"), std::string::npos) << w.blad();
    const std::map<std::string, std::string> zostalo = {{"k/a", "1"}, {"k/zajete/plik", "z"}};
    EXPECT_EQ(plikiFolderu(f / "magazyn"), zostalo);
}

}  // namespace
}  // namespace zimbrel
