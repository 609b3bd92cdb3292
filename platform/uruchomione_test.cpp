#include "platform/uruchomione.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"
#include "tests/wspolne/proces_potomny.h"

namespace zimbrel::platforma {
namespace {

namespace fs = std::filesystem;

// An executable inside an application bundle, as a game folder holds it.
const std::string programGry = "Gra.app/Contents/MacOS/gra";

// A copy of sleep placed as the game executable of a game folder inside a temporary folder.
// Other tests may run a game at the same time, so the checks ask for this folder's game only.
class UruchomioneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gra = folder / programGry;
        fs::create_directories(fs::path(gra).parent_path());
        fs::copy_file("/bin/sleep", gra);
        koncowka = fs::path(folder.sciezka()).filename().string() + "/" + programGry;
    }
    void uruchom() {
        testy::Uruchomienie u;
        u.argumenty = {gra, "60"};
        proces = std::make_unique<testy::ProcesPotomny>(u);
        ASSERT_TRUE(proces->uruchomiony());
        pid = proces->pid();
    }
    // Whether this folder's game is seen running within 10 s.
    bool widacGre() {
        auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!dzialaProgram(koncowka)) {
            if (std::chrono::steady_clock::now() > koniec) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    testy::FolderTymczasowy folder;
    std::string gra, koncowka;
    std::unique_ptr<testy::ProcesPotomny> proces;  // killed and reaped at the end
    pid_t pid = -1;
};

TEST_F(UruchomioneTest, SeesLiveGameOnlyByWholePathComponents) {
    EXPECT_FALSE(dzialaProgram(koncowka));
    uruchom();
    EXPECT_TRUE(widacGre());
    EXPECT_TRUE(dzialaProgram(programGry));
    EXPECT_TRUE(dzialaProgram("/" + koncowka));
    EXPECT_FALSE(dzialaProgram(koncowka.substr(1)));  // ends inside a folder name
    EXPECT_FALSE(dzialaProgram(koncowka + "x"));
    EXPECT_FALSE(dzialaProgram(""));
}

// A game another user runs is not this player's: it never blocks an update.
TEST_F(UruchomioneTest, AnotherUsersGameDoesNotCount) {
    if (::geteuid() != 0) GTEST_SKIP() << "starting a process as another user needs root";
    // The other user must reach the executable.
    for (fs::path p = gra; p != fs::path(folder.sciezka()).parent_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    pid_t obcy = ::fork();
    ASSERT_GE(obcy, 0);
    if (obcy == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
        ::execl(gra.c_str(), gra.c_str(), "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Running as the other user once its id changed and it took the game's image.
    bool biegnie = false;
    std::error_code e;
    for (int i = 0; i < 500 && !biegnie; ++i) {
        biegnie = fs::read_symlink("/proc/" + std::to_string(obcy) + "/exe", e) == gra;
        if (!biegnie) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(biegnie);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(dzialaProgram(koncowka));
    uruchom();
    EXPECT_TRUE(widacGre());
    ::kill(obcy, SIGKILL);
    ::waitpid(obcy, nullptr, 0);
}

TEST_F(UruchomioneTest, GameReplacedByUpdateStillRuns) {
    uruchom();
    ASSERT_TRUE(widacGre());
    // An update writes the new file beside the old one and renames it over.
    testy::zapiszPlik(gra + ".nowy", "nowa wersja");
    fs::rename(gra + ".nowy", gra);
    EXPECT_TRUE(dzialaProgram(koncowka));
    fs::remove(gra);
    EXPECT_TRUE(dzialaProgram(koncowka));
}

TEST_F(UruchomioneTest, ZombieDoesNotCount) {
    uruchom();
    ASSERT_TRUE(widacGre());
    ASSERT_TRUE(proces->wyslij(SIGKILL));
    // Not reaped yet, so it stays a zombie until the end of the test.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(dzialaProgram(koncowka));
}

}  // namespace
}  // namespace zimbrel::platforma
