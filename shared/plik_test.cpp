#include "shared/plik.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel {
namespace {

using testy::FolderTymczasowy;

TEST(PlikiTest, AtomicWriteCreatesFoldersAndSetsModeBeforeTheMove) {
    FolderTymczasowy folder;
    std::string cel = folder / "a/b/plik";
    ASSERT_TRUE(zapiszAtomowo(cel, "tresc", 0755));
    EXPECT_EQ(testy::czytajPlik(cel), "tresc");
    struct stat s {};
    ASSERT_EQ(::stat(cel.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 07777, 0755u);
    ASSERT_TRUE(zapiszAtomowo(cel, "", 0644));
    EXPECT_EQ(testy::czytajPlik(cel), "");
    EXPECT_EQ(*czytajCalyPlik(cel), "");
    EXPECT_FALSE(czytajCalyPlik(folder / "brak"));

    // A folder standing at the target: the write fails and leaves no temporary file behind.
    std::filesystem::create_directories(folder / "zajete/x");
    auto zapis = zapiszAtomowo(folder / "zajete", "x", 0644);
    ASSERT_FALSE(zapis);
    EXPECT_EQ(zapis.blad().co, Czynnosc::zmianaNazwy);
    EXPECT_NE(zapis.blad().errnoBledu, 0);
    EXPECT_EQ(zapis.blad().sciezka, folder / "zajete");
    int plikow = 0;
    for (auto& w : std::filesystem::directory_iterator(folder.sciezka()))
        plikow += !w.is_directory();
    EXPECT_EQ(plikow, 0);

    // A file standing where the parent folder should be: the temporary cannot be created.
    testy::zapiszPlik(folder / "plik", "x");
    zapis = zapiszAtomowo(folder / "plik/w", "x", 0644);
    ASSERT_FALSE(zapis);
    EXPECT_EQ(zapis.blad().co, Czynnosc::tworzenie);
    EXPECT_EQ(zapis.blad().errnoBledu, ENOTDIR);
    EXPECT_TRUE(zapis.blad().sciezka.starts_with(folder / "plik/w.")) << zapis.blad().sciezka;

    EXPECT_EQ(folderNadrzedny("a/b/c"), "a/b");
    EXPECT_EQ(folderNadrzedny("c"), "");
}

TEST(PlikiTest, WholeFileReadSaysWhyItGaveNothing) {
    FolderTymczasowy folder;
    testy::zapiszPlik(folder / "dziesiec", "0123456789");
    std::filesystem::create_directories(folder / "folder");

    EXPECT_EQ(czytajCalyPlik(folder / "dziesiec", 10), "0123456789");
    struct Przypadek {
        std::string plik;
        std::int64_t limit;
        Czynnosc co;
        int errnoBledu;
        std::int64_t rozmiar;
    };
    for (const auto& p : std::initializer_list<Przypadek>{
             {"brak", bezLimitu, Czynnosc::otwarcie, ENOENT, 0},
             {"folder", bezLimitu, Czynnosc::nieZwykly, 0, 0},
             {"dziesiec", 9, Czynnosc::zaDuzy, 0, 10},
         }) {
        auto w = czytajCalyPlik(folder / p.plik, p.limit);
        ASSERT_FALSE(w) << p.plik;
        EXPECT_EQ(w.blad().co, p.co) << p.plik;
        EXPECT_EQ(w.blad().errnoBledu, p.errnoBledu) << p.plik;
        EXPECT_EQ(w.blad().rozmiar, p.rozmiar) << p.plik;
        EXPECT_EQ(w.blad().sciezka, folder / p.plik) << p.plik;
    }
}

}  // namespace
}  // namespace zimbrel
