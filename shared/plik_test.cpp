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
    BladZapisu blad;
    EXPECT_FALSE(zapiszAtomowo(folder / "zajete", "x", 0644, &blad));
    EXPECT_EQ(blad.krok, BladZapisu::zmianaNazwy);
    EXPECT_NE(blad.errnoBledu, 0);
    EXPECT_TRUE(blad.tymczasowy.starts_with(folder / "zajete.")) << blad.tymczasowy;
    int plikow = 0;
    for (auto& w : std::filesystem::directory_iterator(folder.sciezka()))
        plikow += !w.is_directory();
    EXPECT_EQ(plikow, 0);

    // A file standing where the parent folder should be: the temporary cannot be created.
    testy::zapiszPlik(folder / "plik", "x");
    EXPECT_FALSE(zapiszAtomowo(folder / "plik/w", "x", 0644, &blad));
    EXPECT_EQ(blad.krok, BladZapisu::tworzenie);
    EXPECT_EQ(blad.errnoBledu, ENOTDIR);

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
        BladOdczytu::Co co;
        int errnoBledu;
        std::int64_t rozmiar;
    };
    for (const auto& p : std::initializer_list<Przypadek>{
             {"brak", bezLimitu, BladOdczytu::otwarcie, ENOENT, 0},
             {"folder", bezLimitu, BladOdczytu::nieZwykly, 0, 0},
             {"dziesiec", 9, BladOdczytu::zaDuzy, 0, 10},
         }) {
        BladOdczytu b;
        EXPECT_FALSE(czytajCalyPlik(folder / p.plik, p.limit, &b)) << p.plik;
        EXPECT_EQ(b.co, p.co) << p.plik;
        EXPECT_EQ(b.errnoBledu, p.errnoBledu) << p.plik;
        EXPECT_EQ(b.rozmiar, p.rozmiar) << p.plik;
        // The reason is optional.
        EXPECT_FALSE(czytajCalyPlik(folder / p.plik, p.limit)) << p.plik;
    }
}

}  // namespace
}  // namespace zimbrel
