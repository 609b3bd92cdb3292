/*
 * Builds a small bundle on disk, copies it with kopiujPakiet and compares original and copy
 * through lstat, so that links are judged as links. Further tests cover items that cannot be
 * copied and the exchange of two paths by zamienMiejscami. The attribute checks run only where the
 * file system accepted the attribute on the original.
 */
#include "platform/kopia_pakietu.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>

#include "platform/zamiana.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel::platforma {
namespace {

namespace fs = std::filesystem;

struct stat stanElementu(const std::string& sciezka) {
    struct stat st {};
    // A failed lstat is recorded but does not stop the test; the caller then gets a zeroed
    // structure.
    EXPECT_EQ(::lstat(sciezka.c_str(), &st), 0) << sciezka;
    return st;
}

// The value of attribute `nazwa` of `sciezka`, or nothing.
std::optional<std::string> atrybut(const std::string& sciezka, const char* nazwa) {
    // A value longer than 64 bytes makes the call fail and reads as no attribute.
    char bufor[64];
    ssize_t n = ::lgetxattr(sciezka.c_str(), nazwa, bufor, sizeof bufor);
    if (n < 0) return std::nullopt;
    return std::string(bufor, static_cast<std::size_t>(n));
}

void ustawCzas(const std::string& sciezka, time_t sekundy, long nano) {
    // The access time is set 100 s before the modification time, so swapping the two would be
    // noticed in the latter.
    const struct timespec czasy[2] = {{sekundy - 100, nano}, {sekundy, nano}};
    ASSERT_EQ(::utimensat(AT_FDCWD, sciezka.c_str(), czasy, AT_SYMLINK_NOFOLLOW), 0) << sciezka;
}

// Every kind of item of a bundle keeps its bytes, permission bits, times and attributes; a
// link stays a link.
TEST(KopiaPakietuTest, ItemsKeepTheirMetadata) {
    testy::FolderTymczasowy folder;
    const std::string z = folder / "Zimbrel.app";
    ASSERT_TRUE(testy::polozPlik(z + "/Contents/MacOS/Zimbrel", "program"));
    ASSERT_TRUE(testy::polozPlik(z + "/Contents/Resources/pusty", ""));
    // 3 MiB is more than one 1 MiB buffer but below the 8 MiB from which direct writes start.
    std::string duzy(3 << 20, 'x');
    ASSERT_TRUE(testy::zapiszPlik(z + "/Contents/Resources/duzy", duzy));
    fs::create_symlink("MacOS/Zimbrel", z + "/Contents/skrot");
    // The set-user-id bit checks that the copier keeps all of 07777 and sets it after writing.
    ASSERT_EQ(::chmod((z + "/Contents/MacOS/Zimbrel").c_str(), 04751), 0);
    // A folder without write permission can only be copied if its bits are set after its entries
    // are made.
    ASSERT_EQ(::chmod((z + "/Contents/MacOS").c_str(), 0550), 0);
    const bool atrybuty =
        ::lsetxattr((z + "/Contents/MacOS/Zimbrel").c_str(), "user.zrodlo", "sieć", 5, 0) == 0;
    if (atrybuty) {
        ASSERT_EQ(::lsetxattr((z + "/Contents").c_str(), "user.com.apple.quarantine", "q", 1, 0),
                  0);
    }
    // Times are set once all items exist, because adding an entry would change its folder's
    // modification time.
    ustawCzas(z + "/Contents/MacOS/Zimbrel", 1000000000, 123456789);
    ustawCzas(z + "/Contents/skrot", 1100000000, 5);
    ustawCzas(z + "/Contents/MacOS", 1200000000, 7);
    ustawCzas(z, 1300000000, 0);

    const std::string c = folder / "Aplikacje/.Zimbrel-nowy.app";
    // The copier makes only the bundle's own folder, so the parent must be there first.
    fs::create_directories(folder / "Aplikacje");
    ASSERT_TRUE(kopiujPakiet(z, c));

    EXPECT_EQ(testy::czytajPlik(c + "/Contents/MacOS/Zimbrel"), "program");
    EXPECT_EQ(testy::czytajPlik(c + "/Contents/Resources/pusty"), "");
    EXPECT_TRUE(testy::czytajPlik(c + "/Contents/Resources/duzy") == duzy);
    EXPECT_EQ(fs::read_symlink(c + "/Contents/skrot"), "MacOS/Zimbrel");
    for (const char* element : {"", "/Contents", "/Contents/MacOS", "/Contents/MacOS/Zimbrel",
                                "/Contents/skrot", "/Contents/Resources/duzy"}) {
        SCOPED_TRACE(element);
        struct stat a = stanElementu(z + element), b = stanElementu(c + element);
        // st_mode also holds the kind of item, so a link copied as a file fails here.
        EXPECT_EQ(a.st_mode, b.st_mode);
        EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec);
        EXPECT_EQ(a.st_mtim.tv_nsec, b.st_mtim.tv_nsec);
    }
    if (atrybuty) {
        EXPECT_EQ(atrybut(c + "/Contents/MacOS/Zimbrel", "user.zrodlo"), "sieć");
        EXPECT_EQ(atrybut(c + "/Contents", "user.com.apple.quarantine"), "q");
    }
    // The target must be new.
    EXPECT_FALSE(kopiujPakiet(z, c));
}

// Something that is no file, folder or link fails the copy, as does a missing source.
TEST(KopiaPakietuTest, OtherItemsFail) {
    testy::FolderTymczasowy folder;
    const std::string z = folder / "Zimbrel.app";
    ASSERT_TRUE(testy::polozPlik(z + "/Contents/MacOS/Zimbrel", "program"));
    // The pipe is refused by its kind alone; opening it for reading would wait for a writer.
    ASSERT_EQ(::mkfifo((z + "/Contents/rura").c_str(), 0644), 0);
    EXPECT_FALSE(kopiujPakiet(z, folder / "kopia"));
    EXPECT_FALSE(kopiujPakiet(folder / "nie-ma", folder / "kopia2"));
}

// Two folders trade places in one step; a missing one leaves both paths as they were.
TEST(ZamianaTest, ExchangesTwoItems) {
    testy::FolderTymczasowy folder;
    // Both files share a name, so only their content tells which folder now lies at which path.
    ASSERT_TRUE(testy::polozPlik(folder / "a/plik", "A"));
    ASSERT_TRUE(testy::polozPlik(folder / "b/plik", "B"));
    ASSERT_TRUE(zamienMiejscami(folder / "a", folder / "b"));
    EXPECT_EQ(testy::czytajPlik(folder / "a/plik"), "B");
    EXPECT_EQ(testy::czytajPlik(folder / "b/plik"), "A");
    EXPECT_FALSE(zamienMiejscami(folder / "a", folder / "c"));
    EXPECT_EQ(testy::czytajPlik(folder / "a/plik"), "B");
    EXPECT_FALSE(fs::exists(folder / "c"));
}

}  // namespace
}  // namespace zimbrel::platforma
