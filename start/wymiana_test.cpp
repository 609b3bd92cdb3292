#include "start/wymiana.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel {
namespace {

using testy::czytajPlik;
using testy::FolderTymczasowy;
using testy::zapiszPlik;

TEST(WymianaTest, MarkerText) {
    struct Przypadek {
        std::string tekst;
        std::optional<std::int32_t> pid;
    };
    const Przypadek przypadki[] = {
        {"1234", 1234},
        {"+7", 7},
        {"-3", -3},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"12\n", std::nullopt},
        {" 12", std::nullopt},
        {"+-1", std::nullopt},
        {"+", std::nullopt},
        {"00000000000042", 42},
    };
    for (const auto& p : przypadki) EXPECT_EQ(czytajZnacznik(p.tekst), p.pid) << p.tekst;
}

TEST(WymianaTest, NewInstanceArgumentsAndEnvironment) {
    EXPECT_EQ(argumentyNowejInstancji(
                  {"/a/Zimbrel", "--z-gry", "--folder", "/d", "--po-wymianie", "--po-wymianie"}),
              (std::vector<std::string>{"/a/Zimbrel", "--folder", "/d", "--po-wymianie"}));
    EXPECT_EQ(srodowiskoNowejInstancji(
                  {{"ZIMBREL_ZRZUTY", "/z"}, {"ZIMBREL_PAKIET", "/p"}, {"PATH", "/bin"}}),
              (std::map<std::string, std::string>{{"ZIMBREL_ZRZUTY", "/z"}}));
}

// Runs wykonajProgram in a child process; what the child did is in the files of `folder`.
class PrzejecieTest : public ::testing::Test {
  protected:
    void SetUp() override {
        u.folder = folder.sciezka();
        u.plikStartu = folder / "program-start";
        u.pakiet = "/A/Zimbrel.app";
        u.argumenty = {"/A/Zimbrel.app/Contents/MacOS/Zimbrel", "--folder", folder.sciezka()};
    }

    // Puts a script at `program` that records its arguments, ZIMBREL_PAKIET and the marker.
    void dajProgram(mode_t tryb = 0755) {
        zapiszPlik(folder / "program",
                   "#!/bin/sh\nfor a in \"$0\" \"$@\"; do echo \"$a\"; done > '" +
                       folder / "argumenty" + "'\necho \"$ZIMBREL_PAKIET\" > '" +
                       folder / "pakiet" + "'\ncat '" + folder / "program-start" + "' > '" +
                       folder / "znacznik" + "'\necho $$ > '" + folder / "pid" + "'\nexit 0\n");
        ::chmod((folder / "program").c_str(), tryb);
    }

    // Exit status of the child: 0 when the program ran, 3 when wykonajProgram returned.
    int uruchom() {
        pid_t pid = ::fork();
        if (pid == 0) {
            wykonajProgram(u);
            ::_exit(3);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    FolderTymczasowy folder;
    Ustawienia u;
};

TEST_F(PrzejecieTest, NoProgramLeavesMarkerAlone) {
    EXPECT_EQ(uruchom(), 3);
    EXPECT_FALSE(std::filesystem::exists(u.plikStartu));
}

TEST_F(PrzejecieTest, TakesOverWithMarkerAndBundle) {
    dajProgram();
    EXPECT_EQ(uruchom(), 0);
    EXPECT_EQ(czytajPlik(folder / "argumenty"),
              folder / "program\n/A/Zimbrel.app/Contents/MacOS/Zimbrel\n--folder\n" +
                  folder.sciezka() + "\n");
    EXPECT_EQ(czytajPlik(folder / "pakiet"), "/A/Zimbrel.app\n");
    // The marker holds the id the program runs under.
    EXPECT_EQ(czytajPlik(folder / "znacznik") + "\n", czytajPlik(folder / "pid"));
}

TEST_F(PrzejecieTest, MarkerCases) {
    struct Przypadek {
        std::string znacznik;
        bool przejmuje;
    };
    pid_t zywy = ::getpid();  // the parent stays alive while the child runs
    pid_t martwy = ::fork();
    if (martwy == 0) ::_exit(0);
    ::waitpid(martwy, nullptr, 0);
    const Przypadek przypadki[] = {
        {std::to_string(martwy), false},
        {std::to_string(zywy), true},
        {std::to_string(martwy) + "\n", true},  // not a number: the take-over happens
        {"", true},
    };
    for (const auto& p : przypadki) {
        dajProgram();
        zapiszPlik(u.plikStartu, p.znacznik);
        EXPECT_EQ(uruchom(), p.przejmuje ? 0 : 3) << p.znacznik;
        EXPECT_EQ(std::filesystem::exists(folder / "program"), p.przejmuje) << p.znacznik;
    }
}

TEST_F(PrzejecieTest, BundleVariableMeansAlreadyTakenOver) {
    dajProgram();
    u.srodowisko["ZIMBREL_PAKIET"] = "";
    EXPECT_EQ(uruchom(), 3);
    EXPECT_TRUE(std::filesystem::exists(folder / "program"));
    EXPECT_FALSE(std::filesystem::exists(u.plikStartu));
}

TEST_F(PrzejecieTest, UnsafeOrBrokenProgramIsRemoved) {
    for (mode_t tryb : {mode_t{0777}, mode_t{0644}}) {
        dajProgram(tryb);
        EXPECT_EQ(uruchom(), 3) << std::oct << tryb;
        EXPECT_FALSE(std::filesystem::exists(folder / "program"));
        EXPECT_FALSE(std::filesystem::exists(u.plikStartu));
    }
    zapiszPlik(folder / "program", "not an executable format");
    ::chmod((folder / "program").c_str(), 0755);
    EXPECT_EQ(uruchom(), 3);
    EXPECT_FALSE(std::filesystem::exists(folder / "program"));
}

// A downloaded start program that ends before its launch handling (another instance holds the
// folder) removes the marker only when it names this process.
TEST_F(PrzejecieTest, AStartThatEndsEarlyRemovesOnlyItsOwnMarker) {
    struct Przypadek {
        bool pobrany;  // ZIMBREL_PAKIET set: this process is the downloaded program
        std::string znacznik;
        bool zostaje;
    } przypadki[] = {
        {true, std::to_string(::getpid()), false},
        {true, std::to_string(::getpid() + 1), true},
        {false, std::to_string(::getpid()), true},
    };
    for (const auto& p : przypadki) {
        u.srodowisko.clear();
        if (p.pobrany) u.srodowisko["ZIMBREL_PAKIET"] = u.pakiet;
        zapiszPlik(u.plikStartu, p.znacznik);
        usunWlasnyZnacznik(u);
        EXPECT_EQ(std::filesystem::exists(u.plikStartu), p.zostaje) << p.znacznik;
    }
}

// A pipe or a folder at the marker never holds the take-over up: the marker is written in its
// place.
TEST_F(PrzejecieTest, NoRegularMarkerGivesWayToTheMarker) {
    for (const std::string rodzaj : {"pipe", "folder"}) {
        dajProgram();
        std::filesystem::remove_all(u.plikStartu);
        if (rodzaj == "pipe") {
            ASSERT_EQ(::mkfifo(u.plikStartu.c_str(), 0644), 0);
        } else {
            std::filesystem::create_directories(u.plikStartu + "/w");
        }
        EXPECT_EQ(uruchom(), 0) << rodzaj;
        EXPECT_EQ(czytajPlik(folder / "znacznik") + "\n", czytajPlik(folder / "pid")) << rodzaj;
    }
}

}  // namespace
}  // namespace zimbrel
