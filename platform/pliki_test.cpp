/*
 * Checks the write question and the removal of the quarantine mark on real files in a temporary
 * folder. The mark is set and read here with the raw attribute calls, so usunKwarantanne is judged
 * by what the file system holds and not only by its own answer.
 */
#include "platform/pliki.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel::platforma {
namespace {

bool maZnak(const std::string& sciezka) {
    // A null buffer of size 0 asks only for the value's length, so a mark with an empty value
    // counts as present too.
    return ::lgetxattr(sciezka.c_str(), atrybutKwarantanny, nullptr, 0) >= 0;
}

bool oznacz(const std::string& sciezka) {
    const char wartosc[] = "0081;00000000;Safari;";
    // The array's size includes the closing NUL, which is not part of the mark.
    return ::lsetxattr(sciezka.c_str(), atrybutKwarantanny, wartosc, sizeof wartosc - 1, 0) == 0;
}

TEST(PlikiTest, WritableFolder) {
    testy::FolderTymczasowy folder;
    EXPECT_TRUE(mozeZapisac(folder.sciezka()));
    EXPECT_FALSE(mozeZapisac(folder / "nie-ma"));
    ::chmod(folder.sciezka().c_str(), 0555);
    // Root passes W_OK on a folder whatever its mode bits say, so only other users can see the
    // refusal.
    if (::geteuid() != 0) {
        EXPECT_FALSE(mozeZapisac(folder.sciezka()));
    }
}

TEST(PlikiTest, QuarantineRemovedFromItemNotFromLinkTarget) {
    testy::FolderTymczasowy folder;
    std::string plik = folder / "plik";
    std::string pakiet = folder / "Zimbrel.app";
    std::string link = folder / "link";
    testy::zapiszPlik(plik, "x");
    std::filesystem::create_directory(pakiet);
    std::filesystem::create_symlink(plik, link);
    if (!oznacz(plik) || !oznacz(pakiet)) GTEST_SKIP() << "no user attributes here";

    EXPECT_TRUE(usunKwarantanne(link));  // a link carries no mark of its own
    EXPECT_TRUE(maZnak(plik));
    EXPECT_TRUE(usunKwarantanne(plik));
    EXPECT_FALSE(maZnak(plik));
    EXPECT_TRUE(usunKwarantanne(pakiet));
    EXPECT_FALSE(maZnak(pakiet));
    EXPECT_TRUE(usunKwarantanne(plik));  // no mark left is no failure
    EXPECT_FALSE(usunKwarantanne(folder / "nie-ma"));
}

}  // namespace
}  // namespace zimbrel::platforma
