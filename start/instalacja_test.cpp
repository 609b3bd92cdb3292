/*
 * Tests the installation helpers: the text-prefix check, the choice of the Applications folder,
 * and the copying itself on real files in a temporary folder. The copying tests share a fixture
 * with a small source bundle and a callback that records each path it is given, in order.
 */
#include "start/instalacja.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;
using testy::czytajPlik;
using testy::FolderTymczasowy;
using testy::zapiszPlik;

TEST(InstalacjaTest, InstalledTest) {
    struct Przypadek {
        std::string pakiet, aplikacje;
        bool zainstalowany;
    };
    // "/ApplicationsExtra" shows that the prefix has to end at a slash, and "/applications" that
    // letter case counts. The two "/inne" rows at the top show that the system and home folders
    // count even when another folder is chosen.
    const Przypadek przypadki[] = {
        {"/Applications/Zimbrel.app", "/inne", true},
        {"/home/g/Applications/Zimbrel.app", "/inne", true},
        {"/inne/Zimbrel.app", "/inne", true},
        {"/ApplicationsExtra/Zimbrel.app", "/Applications", false},
        {"/home/g/Downloads/Zimbrel.app", "/Applications", false},
        {"/applications/Zimbrel.app", "/Applications", false},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(czyZainstalowany(p.pakiet, p.aplikacje, "/home/g"), p.zainstalowany) << p.pakiet;
    }
}

TEST(InstalacjaTest, ApplicationsFolder) {
    auto tak = [](const std::string&) { return true; };
    auto nie = [](const std::string&) { return false; };
    // A given folder wins without regard to the writability answer; the next two lines differ only
    // in that answer.
    EXPECT_EQ(folderAplikacji("/cel", tak, "/home/g"), "/cel");
    EXPECT_EQ(folderAplikacji(std::nullopt, tak, "/home/g"), "/Applications");
    EXPECT_EQ(folderAplikacji(std::nullopt, nie, "/home/g"), "/home/g/Applications");
}

class KopiaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(pakiet + "/Contents/MacOS");
        zapiszPlik(pakiet + "/Contents/MacOS/Zimbrel", "nowy");
        zapiszPlik(pakiet + "/Contents/Info.plist", "plist");
    }
    // Declared before the paths because members are initialised in this order and both paths are
    // built from it.
    FolderTymczasowy folder;
    std::string pakiet = folder / "Pobrane/Zimbrel.app";
    // Two levels that SetUp does not create, so a fresh installation has to make them itself.
    std::string aplikacje = folder / "Aplikacje/glebiej";
    std::vector<std::string> oczyszczone;
    std::function<void(const std::string&)> zapamietaj = [this](const std::string& s) {
        oczyszczone.push_back(s);
    };
};

TEST_F(KopiaTest, FreshInstallCreatesFoldersAndVisitsEveryItem) {
    auto cel = kopiujDoAplikacji(pakiet, aplikacje, zapamietaj);
    // ASSERT rather than EXPECT: an empty result must end the test before `cel` is dereferenced
    // below.
    ASSERT_EQ(cel, aplikacje + "/Zimbrel.app");
    EXPECT_EQ(czytajPlik(*cel + "/Contents/MacOS/Zimbrel"), "nowy");
    EXPECT_TRUE(fs::exists(pakiet));    // the source stays
    ASSERT_EQ(oczyszczone.size(), 5u);  // the copy, Contents, MacOS, two files
    // The callback sees the temporary name, so the whole copy is visited before it is moved to its
    // final place.
    EXPECT_EQ(oczyszczone.front(), aplikacje + "/.Zimbrel-nowy.app");
    EXPECT_FALSE(fs::exists(aplikacje + "/.Zimbrel-nowy.app"));
}

TEST_F(KopiaTest, ReplacesExistingCopyWithoutBackup) {
    fs::create_directories(aplikacje + "/Zimbrel.app/Contents/MacOS");
    zapiszPlik(aplikacje + "/Zimbrel.app/Contents/MacOS/Zimbrel", "stary");
    // A file the new bundle lacks: it would survive if the new copy were merged into the old one
    // instead of replacing it.
    zapiszPlik(aplikacje + "/Zimbrel.app/stary-plik", "x");
    ASSERT_TRUE(kopiujDoAplikacji(pakiet, aplikacje, zapamietaj));
    EXPECT_EQ(czytajPlik(aplikacje + "/Zimbrel.app/Contents/MacOS/Zimbrel"), "nowy");
    EXPECT_FALSE(fs::exists(aplikacje + "/Zimbrel.app/stary-plik"));
    std::vector<std::string> zostalo;
    // The iterator also lists names beginning with a dot, so a leftover ".Zimbrel-nowy.app" or
    // ".Zimbrel-stary.app" would fail the comparison.
    for (const auto& e : fs::directory_iterator(aplikacje)) zostalo.push_back(e.path().filename());
    EXPECT_EQ(zostalo, std::vector<std::string>{"Zimbrel.app"});
}

TEST_F(KopiaTest, FailureLeavesNoPartialCopy) {
    // The source does not exist; the target folder is still created, since that happens before the
    // source is looked at.
    EXPECT_FALSE(kopiujDoAplikacji(folder / "brak/Zimbrel.app", aplikacje, zapamietaj));
    EXPECT_FALSE(fs::exists(aplikacje + "/.Zimbrel-nowy.app"));
    EXPECT_FALSE(fs::exists(aplikacje + "/Zimbrel.app"));

    // Permission bits do not stop root, so the read-only case below would succeed and prove
    // nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    fs::create_directories(aplikacje);
    ::chmod(aplikacje.c_str(), 0555);
    EXPECT_FALSE(kopiujDoAplikacji(pakiet, aplikacje, zapamietaj));
    ::chmod(aplikacje.c_str(), 0755);
    EXPECT_TRUE(fs::is_empty(aplikacje));
}

}  // namespace
}  // namespace zimbrel
