// The rebuild alone, on a game folder made by hand and a network client without addresses:
// every chunk must come from the disk.
#include "engine/odbudowa.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "shared/log.h"
#include "shared/skrot.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace {

std::atomic<bool> fsyncZawodzi{false};
// When not empty, fsync fails only for the file whose path ends with this; set between runs.
std::string zawodnyPlik;

// True when `fd` is open on a path that ends with `koniec`.
bool plikKonczySie(int fd, const std::string& koniec) {
    char sciezka[4096];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = ::readlink(link.c_str(), sciezka, sizeof sciezka);
    return n > 0 && std::string_view(sciezka, static_cast<std::size_t>(n)).ends_with(koniec);
}

}  // namespace

// This binary's fsync, in place of the C library's: fails with EIO while `fsyncZawodzi` is set
// (for every file, or for `zawodnyPlik` alone).
extern "C" int fsync(int fd) {
    if (fsyncZawodzi && (zawodnyPlik.empty() || plikKonczySie(fd, zawodnyPlik))) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

// This binary's syncfs: fails with EIO while `fsyncZawodzi` is set, so a flush of many copies at
// once fails as a flush of each would, and each is then flushed on its own.
extern "C" int syncfs(int fd) {
    if (fsyncZawodzi) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_syncfs, fd));
}

namespace zimbrel {
namespace {

using testy::czytajPlik;
using testy::FolderTymczasowy;
using testy::zapiszPlik;

// The manifest entry of `tresc`, cut into plain chunks of 4 bytes.
Plik plikZ(const std::string& tresc) {
    Plik p{skrotDanych(tresc), static_cast<std::int64_t>(tresc.size()), {}};
    for (std::size_t i = 0; i < tresc.size(); i += 4) {
        std::string k = tresc.substr(i, 4);
        p.kawalki.push_back(Kawalek{skrotDanych(k), static_cast<std::int64_t>(k.size()), 0});
    }
    return p;
}

class OdbudowaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gra = folder.sciezka() + "/";
        ustawSciezkeLogu(folder / "log");
        zapiszPlik(gra + ".stan", "stan");
    }
    void TearDown() override {
        fsyncZawodzi = false;
        zawodnyPlik.clear();
        ustawSciezkeLogu("");
    }
    void poloz(const std::string& p, const std::string& tresc) {
        std::filesystem::create_directories(std::filesystem::path(gra + p).parent_path());
        zapiszPlik(gra + p, tresc);
    }
    // Installs `p` with `tresc` as the old release has it.
    void zainstaluj(const std::string& p, const std::string& tresc) {
        poloz(p, tresc);
        stary[p] = plikZ(tresc);
    }
    // Rebuilds every file of `mapa`.
    Stan odbuduj() {
        doPobrania.clear();
        rozmiar = 0;
        for (const auto& [p, plik] : mapa) {
            doPobrania.push_back(p);
            rozmiar += plik.ile;
        }
        return zimbrel::odbuduj(
            {gra, mapa, stary, doPobrania, rozmiar, 5, siec, [this] { return graDziala; }, postep});
    }
    std::string log() { return czytajPlik(folder / "log"); }

    FolderTymczasowy folder;
    std::string gra;
    Spis mapa, stary;
    Sciezki doPobrania;
    std::int64_t rozmiar = 0;
    Siec siec;
    Postep postep;
    bool graDziala = false;
};

TEST_F(OdbudowaTest, ChunksOfTheOldFileAreReusedAndDroppedFilesGo) {
    zainstaluj("data/a.pak", "aaaabbbbccccdddd");
    zainstaluj("data/stary", "old!");
    mapa["data/a.pak"] = plikZ("ddddaaaabbbbaaaa");  // moved and repeated chunks

    // The game started before the move: the verified copy waits, nothing installed changes.
    graDziala = true;
    EXPECT_EQ(odbuduj(), Stan::graDziala);
    EXPECT_EQ(czytajPlik(gra + "data/a.pak.nowy"), "ddddaaaabbbbaaaa");
    EXPECT_EQ(czytajPlik(gra + "data/a.pak"), "aaaabbbbccccdddd");
    EXPECT_EQ(czytajPlik(gra + ".stan"), "stan");

    graDziala = false;
    EXPECT_EQ(odbuduj(), Stan::gotowe);
    EXPECT_EQ(czytajPlik(gra + "data/a.pak"), "ddddaaaabbbbaaaa");
    EXPECT_FALSE(std::filesystem::exists(gra + "data/a.pak.nowy"));
    EXPECT_FALSE(std::filesystem::exists(gra + "data/stary"));
    EXPECT_FALSE(std::filesystem::exists(gra + ".stan"));  // the caller saves the new one
    EXPECT_EQ(log().find("wydanie "), std::string::npos);  // nothing was downloaded
    EXPECT_EQ(postep.a(), 3);
    EXPECT_EQ(postep.b(), 16);
}

TEST_F(OdbudowaTest, FilesAndFoldersTradePlaces) {
    // "x" was a file and holds a file now; the folder "d" becomes a file. Complete copies lie
    // ready where an interrupted run built them: "x/a" in the stand-in folder "x.nowy".
    zainstaluj("x", "xxxx");
    zainstaluj("d/f", "ffff");
    mapa["x/a"] = plikZ("aaaa");
    mapa["d"] = plikZ("dddd");
    poloz("x.nowy/a.nowy", "aaaa");
    poloz("d.nowy", "dddd");

    EXPECT_EQ(odbuduj(), Stan::gotowe);
    EXPECT_EQ(czytajPlik(gra + "x/a"), "aaaa");
    EXPECT_EQ(czytajPlik(gra + "d"), "dddd");
    EXPECT_FALSE(std::filesystem::exists(gra + "x.nowy"));
    EXPECT_FALSE(std::filesystem::exists(gra + "d.nowy"));
    EXPECT_EQ(log().find("wydanie "), std::string::npos);
}

TEST_F(OdbudowaTest, LeftoverCopiesGiveWayWhereTheRebuildNeedsThePlace) {
    // An earlier run left copies: one inside the folder "katalog" that becomes a file, a file
    // where the stand-in folder of "zmiana" must be, and one of "stary", which the target drops.
    zainstaluj("katalog/x.txt", "xxxx");
    zainstaluj("zmiana", "zzzz");
    zainstaluj("stary", "ssss");
    mapa["katalog"] = plikZ("kkkk");
    mapa["zmiana/w/srodku.txt"] = plikZ("");
    poloz("katalog.nowy", "kkkk");  // complete: nothing to download
    poloz("katalog/x.txt.nowy", "xx");
    poloz("zmiana.nowy", "zz");
    poloz("stary.nowy", "ss");
    poloz("obcy.nowy", "nie z gry");  // no name the rebuild makes: stays
    EXPECT_EQ(odbuduj(), Stan::gotowe) << log();
    EXPECT_EQ(czytajPlik(gra + "katalog"), "kkkk");
    EXPECT_EQ(czytajPlik(gra + "zmiana/w/srodku.txt"), "");
    for (const char* p : {"zmiana.nowy", "katalog.nowy", "stary", "stary.nowy"}) {
        EXPECT_FALSE(std::filesystem::exists(gra + p)) << p;
    }
    EXPECT_EQ(czytajPlik(gra + "obcy.nowy"), "nie z gry");
}

TEST_F(OdbudowaTest, NoWriteFollowsALink) {
    FolderTymczasowy obcy;  // outside the game folder
    zapiszPlik(obcy / "ofiara", "ofiara");
    std::filesystem::create_directories(obcy / "folder");
    // A link at a copy's path, a hard link there to a file outside, and a link standing where
    // the stand-in folder of the dropped file "x" must be.
    zainstaluj("data/a.pak", "aaaabbbb");
    mapa["data/a.pak"] = plikZ("bbbbaaaa");
    std::filesystem::create_symlink(obcy / "ofiara", gra + "data/a.pak.nowy");
    zainstaluj("data/b.pak", "bbbbcccc");
    mapa["data/b.pak"] = plikZ("ccccbbbb");
    bool twardy = ::link((obcy / "ofiara").c_str(), (gra + "data/b.pak.nowy").c_str()) == 0;
    zainstaluj("x", "xxxx");
    mapa["x/a"] = plikZ("");
    std::filesystem::create_symlink(obcy / "folder", gra + "x.nowy");
    // A folder at a copy's path is no copy either.
    zainstaluj("data/c.pak", "ccccdddd");
    mapa["data/c.pak"] = plikZ("ddddcccc");
    std::filesystem::create_directories(gra + "data/c.pak.nowy/x");

    EXPECT_EQ(odbuduj(), Stan::gotowe) << log();
    EXPECT_EQ(czytajPlik(obcy / "ofiara"), "ofiara");
    EXPECT_TRUE(std::filesystem::is_empty(obcy / "folder"));
    EXPECT_FALSE(std::filesystem::is_symlink(gra + "data/a.pak"));
    EXPECT_EQ(czytajPlik(gra + "data/a.pak"), "bbbbaaaa");
    EXPECT_EQ(czytajPlik(gra + "data/b.pak"), "ccccbbbb");
    EXPECT_EQ(czytajPlik(gra + "data/c.pak"), "ddddcccc");
    EXPECT_EQ(czytajPlik(gra + "x/a"), "");
    if (!twardy) GTEST_SKIP() << "no hard link across the temporary folders";
}

TEST_F(OdbudowaTest, ALinkedFolderOnTheWayIsNeverEntered) {
    FolderTymczasowy obcy;
    std::filesystem::create_directory_symlink(obcy.sciezka(), gra + "data");
    mapa["data/a.pak"] = plikZ("");
    EXPECT_EQ(odbuduj(), Stan::bladPlikow);
    EXPECT_NE(log().find("  nie można utworzyć data/a.pak, błąd "), std::string::npos) << log();
    EXPECT_TRUE(std::filesystem::is_empty(obcy.sciezka()));
}

// Copies are opened side by side in blocks of files: of several that cannot be made, the first
// in path order is the one reported, nothing moves, and none is made behind a link.
TEST_F(OdbudowaTest, ManyCopiesInManyFoldersFirstFailureInOrderIsReported) {
    FolderTymczasowy obcy;
    for (int i = 0; i < 700; ++i) {
        std::string p = "f" + std::to_string(i % 9) + "/p" + std::to_string(1000 + i);
        std::string tresc = "aaaabbbb" + std::to_string(i);
        zainstaluj(p, tresc);
        mapa[p] = plikZ("bbbbaaaa" + std::to_string(i));
    }
    for (const char* f : {"f4", "f8"}) {
        std::filesystem::rename(gra + f, gra + f + "-bok");
        std::filesystem::create_directory_symlink(obcy.sciezka(), gra + f);
    }
    EXPECT_EQ(odbuduj(), Stan::bladPlikow);
    const std::string l = log();
    EXPECT_NE(l.find("  nie można utworzyć f4/p1004, błąd "), std::string::npos) << l;
    EXPECT_EQ(l.find("nie można utworzyć", l.find("nie można utworzyć") + 1), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(obcy.sciezka()));
    EXPECT_EQ(czytajPlik(gra + ".stan"), "stan");
    EXPECT_EQ(czytajPlik(gra + "f3/p1003"), "aaaabbbb3");

    for (const char* f : {"f4", "f8"}) {
        std::filesystem::remove(gra + f);
        std::filesystem::rename(gra + f + "-bok", gra + f);
    }
    EXPECT_EQ(odbuduj(), Stan::gotowe);
    for (int i = 0; i < 700; i += 37) {
        std::string p = "f" + std::to_string(i % 9) + "/p" + std::to_string(1000 + i);
        EXPECT_EQ(czytajPlik(gra + p), "bbbbaaaa" + std::to_string(i));
    }
}

// Copies move into place side by side in blocks of paths: of two that cannot move (a foreign
// folder stands at the path), the first in path order is the one reported, once. The first lies
// near the end of its block and the second near the start of the next, so a block that stopped
// at the other's failure would miss it.
TEST_F(OdbudowaTest, ManyCopiesMoveSideBySideAndTheFirstFailedMoveIsReported) {
    for (int i = 0; i < 700; ++i) {
        std::string p = "f" + std::to_string(i % 9) + "/p" + std::to_string(1000 + i);
        std::string tresc = "aaaabbbb" + std::to_string(i);
        mapa[p] = plikZ("bbbbaaaa" + std::to_string(i));
        if (i == 698 || i == 7) {
            // A finished copy left by an earlier run, and a folder of someone else's in the way.
            poloz(p + ".nowy", "bbbbaaaa" + std::to_string(i));
            poloz(p + "/obcy", "obcy");
        } else {
            zainstaluj(p, tresc);
        }
    }
    EXPECT_EQ(odbuduj(), Stan::bladPlikow);
    const std::string l = log();
    EXPECT_NE(l.find("  nie można podmienić f5/p1698, błąd "), std::string::npos) << l;
    EXPECT_EQ(l.find("nie można podmienić", l.find("nie można podmienić") + 1), std::string::npos);
    EXPECT_EQ(czytajPlik(gra + "f5/p1698/obcy"), "obcy");
    EXPECT_EQ(czytajPlik(gra + "f7/p1007/obcy"), "obcy");
}

// A case-only rename on a case-insensitive volume: the dropped "Data/x" is the target's
// "data/x" (a hard link here) and stays.
TEST_F(OdbudowaTest, ADroppedPathThatIsATargetFileStays) {
    zainstaluj("data/x", "xxxx");
    stary = {{"Data/x", plikZ("xxxx")}};
    mapa["data/x"] = plikZ("xxxx");
    std::filesystem::create_directories(gra + "Data");
    ASSERT_EQ(::link((gra + "data/x").c_str(), (gra + "Data/x").c_str()), 0);
    const Sciezki nic;
    EXPECT_EQ(zimbrel::odbuduj({gra, mapa, stary, nic, 0, 5, siec, {}, postep}), Stan::gotowe);
    EXPECT_EQ(czytajPlik(gra + "Data/x"), "xxxx");
    EXPECT_EQ(czytajPlik(gra + "data/x"), "xxxx");
}

TEST_F(OdbudowaTest, FailedFlushOfACopyEndsBeforeTheMove) {
    zainstaluj("a", "aaaabbbb");
    mapa["a"] = plikZ("bbbbaaaa");
    fsyncZawodzi = true;
    EXPECT_EQ(odbuduj(), Stan::bladPlikow);
    EXPECT_NE(log().find("  nie można zapisać, błąd 5\n"), std::string::npos);
    EXPECT_EQ(czytajPlik(gra + "a"), "aaaabbbb");
    EXPECT_EQ(czytajPlik(gra + ".stan"), "stan");
}

// The copies are flushed and checked side by side: one failed flush among many still ends the
// run before anything moves or the state changes, whichever copy it is.
TEST_F(OdbudowaTest, OneFailedFlushAmongManyCopiesMovesNothing) {
    for (int i = 0; i < 300; ++i) {
        std::string p = "d" + std::to_string(i % 7) + "/p" + std::to_string(i);
        std::string tresc = "aaaabbbb" + std::to_string(i);
        zainstaluj(p, tresc);
        mapa[p] = plikZ(tresc.substr(4, 4) + tresc.substr(0, 4) + tresc.substr(8));
    }
    for (const char* zawodny : {"d0/p0.nowy", "d3/p157.nowy", "d5/p299.nowy"}) {
        SCOPED_TRACE(zawodny);
        zawodnyPlik = zawodny;
        fsyncZawodzi = true;
        EXPECT_EQ(odbuduj(), Stan::bladPlikow);
        fsyncZawodzi = false;
        EXPECT_NE(log().find("  nie można zapisać, błąd 5\n"), std::string::npos);
        EXPECT_EQ(czytajPlik(gra + ".stan"), "stan");
        for (int i = 0; i < 300; i += 13) {
            std::string p = "d" + std::to_string(i % 7) + "/p" + std::to_string(i);
            EXPECT_EQ(czytajPlik(gra + p), "aaaabbbb" + std::to_string(i));
        }
    }
    // With every flush working the same copies are finished and moved into place.
    EXPECT_EQ(odbuduj(), Stan::gotowe);
    EXPECT_EQ(czytajPlik(gra + "d3/p157"), "bbbbaaaa157");
}

}  // namespace
}  // namespace zimbrel
