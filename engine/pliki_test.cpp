#include "engine/pliki.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
    EXPECT_FALSE(zapiszAtomowo(folder / "zajete", "x", 0644));
    int plikow = 0;
    for (auto& w : std::filesystem::directory_iterator(folder.sciezka()))
        plikow += !w.is_directory();
    EXPECT_EQ(plikow, 0);
    EXPECT_EQ(folderNadrzedny("a/b/c"), "a/b");
    EXPECT_EQ(folderNadrzedny("c"), "");
}

}  // namespace
}  // namespace zimbrel
