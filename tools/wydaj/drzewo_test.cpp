#include "tools/wydaj/drzewo.h"

#include <gtest/gtest.h>

#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel {
namespace {

using testy::FolderTymczasowy;
using testy::polozPlik;

// Every clash a case-insensitive volume would make, each once, in the order the paths come:
// three files of one path, two in folders of one name, and files where another file's folder
// would be, above or below it in path order.
TEST(DrzewoTest, NamesEveryPathACaseInsensitiveVolumeWouldMerge) {
    FolderTymczasowy f;
    for (const char* p :
         {"Aa", "aA", "aa", "dir/File", "DIR/file", "x", "X/y", "q/r", "Q", "b/c/d", "B/C", "z"})
        ASSERT_TRUE(polozPlik(f / "gra/" + p, p));
    auto d = zbierzPliki(f / "gra");
    ASSERT_FALSE(d);
    const std::string zle = "paths equal ignoring case are one file on the player's disk";
    const std::string folder = "a file and a folder of the same name ignoring case";
    EXPECT_EQ(d.blad(), f / "gra" +
                            ": 6 path(s) of the game folder cannot be published:"
                            "\n  \"aA\" and \"Aa\": " +
                            zle + "\n  \"aa\" and \"Aa\": " + zle +
                            "\n  \"dir/File\" and \"DIR/file\": " + zle +
                            "\n  \"B/C\" and \"b/c/d\": " + folder + "\n  \"Q\" and \"q/r\": " +
                            folder + "\n  \"x\" and \"X/y\": " + folder);
}

}  // namespace
}  // namespace zimbrel
