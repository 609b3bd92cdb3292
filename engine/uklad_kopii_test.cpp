#include "engine/uklad_kopii.h"

#include <gtest/gtest.h>

namespace zimbrel {
namespace {

Spis spisZ(std::initializer_list<const char*> sciezki) {
    Spis s;
    for (const char* p : sciezki) s[p] = Plik{std::string(64, 'a'), 0, {}};
    return s;
}

// Installed: a file "dane" that the target turns into a folder, a folder "stary" that the
// target drops, a kept file. Target: files below "dane", the kept file, a new one.
const Spis stary = spisZ({"dane", "stary/a.txt", "zostaje.txt", "Gra.app/Contents/MacOS/gra"});
const Spis mapa = spisZ(
    {"dane/x/plik.pak", "dane/y.txt", "zostaje.txt", "nowy/b.txt", "Gra.app/Contents/MacOS/gra"});

TEST(UkladKopii, EachPathsCopyAndItsStandInFolder) {
    struct Przypadek {
        const char* sciezka;
        const char* zajety;
        const char* kopia;
    };
    const Przypadek przypadki[] = {
        {"zostaje.txt", "", "zostaje.txt.nowy"},
        {"nowy/b.txt", "", "nowy/b.txt.nowy"},
        {"dane/y.txt", "dane", "dane.nowy/y.txt.nowy"},
        {"dane/x/plik.pak", "dane", "dane.nowy/x/plik.pak.nowy"},
        {"stary/a.txt", "", "stary/a.txt.nowy"},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(zajetyFolder(p.sciezka, stary, mapa), p.zajety) << p.sciezka;
        EXPECT_EQ(sciezkaKopii(p.sciezka, p.zajety), p.kopia) << p.sciezka;
        EXPECT_TRUE(wlasnaNazwa(stary, mapa, p.kopia)) << p.kopia;
    }
}

TEST(UkladKopii, OnlyTheRebuildsOwnNamesAreItsOwn) {
    struct Przypadek {
        const char* nazwa;
        bool wlasna;
    };
    const Przypadek przypadki[] = {
        {"zostaje.txt.nowy", true},  // the copy of a kept file
        {"stary/a.txt.nowy", true},  // the copy of a dropped file, left by a run
        {"dane.nowy", true},         // the stand-in folder of a file
        {"dane.nowy/x", true},       // a folder on the way to a copy inside it
        {"dane.nowy/x/plik.pak.nowy", true},
        {"dane.nowy/y.txt.nowy", true},
        {"zostaje.txt", false},  // manifest paths
        {"dane/y.txt", false},
        {"obcy.txt.nowy", false},       // a copy of nothing either manifest names
        {"dane.nowy/obcy", false},      // inside a stand-in folder, but on the way to nothing
        {"zostaje.txt.nowy/x", false},  // a kept file's copy name as a folder
        {"nowy", false},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(wlasnaNazwa(stary, mapa, p.nazwa), p.wlasna) << p.nazwa;
    }
}

TEST(UkladKopii, FoldersOfAManifestAndPermissionBits) {
    EXPECT_TRUE(folderSpisu(mapa, "dane"));
    EXPECT_TRUE(folderSpisu(mapa, "dane/x"));
    EXPECT_FALSE(folderSpisu(mapa, "dan"));
    EXPECT_FALSE(folderSpisu(mapa, "zostaje.txt"));
    EXPECT_EQ(trybPliku("Gra.app/Contents/MacOS/gra"), 0755u);
    EXPECT_EQ(trybPliku("Gra.app/Contents/Resources/gra"), 0644u);
    EXPECT_EQ(trybPliku("dane/y.txt"), 0644u);
}

}  // namespace
}  // namespace zimbrel
