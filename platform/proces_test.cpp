/*
 * Exercises the path helpers on plain strings and on live processes, and free space on the root
 * volume. Some tests change HOME or another environment variable of the whole test process and set
 * it again at the end.
 */
#include "platform/proces.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/miejsce.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"
#include "tests/wspolne/proces_potomny.h"

namespace zimbrel::platforma {
namespace {

TEST(ProcesTest, BundleOfExecutable) {
    EXPECT_EQ(pakietZeSciezki("/A/Zimbrel.app/Contents/MacOS/Zimbrel"), "/A/Zimbrel.app");
    EXPECT_EQ(pakietZeSciezki("/opt/zimbrel/Zimbrel"), "/opt/zimbrel");
    EXPECT_EQ(pakietZeSciezki("/Zimbrel"), "/");
}

TEST(ProcesTest, OwnExecutableAndEnvironment) {
    // Ties the test to the name of its own executable, testy_platform.
    EXPECT_TRUE(sciezkaProgramu().ends_with("/testy_platform"));
    ::setenv("ZIMBREL_PROBA", "a=b", 1);
    // The value has its own '=', which shows that only the first one separates name and value.
    EXPECT_EQ(srodowiskoProcesu()["ZIMBREL_PROBA"], "a=b");
    ::unsetenv("ZIMBREL_PROBA");
}

// Once an update renamed a new file over a running executable, the kernel names the old one
// "PATH (deleted)"; the path given is PATH, where the new file lies.
TEST(ProcesTest, ReplacedExecutableKeepsItsPath) {
    testy::FolderTymczasowy folder;
    const std::string sen = folder / "sen";
    std::filesystem::copy_file("/bin/sleep", sen);
    testy::Uruchomienie u;
    u.argumenty = {sen, "60"};
    testy::ProcesPotomny proces(u);
    ASSERT_TRUE(proces.uruchomiony());
    const std::string link = "/proc/" + std::to_string(proces.pid()) + "/exe";
    // Until the child has exec'd, its link still names the test program; 1000 rounds of 10 ms wait
    // about 10 s at most.
    for (int i = 0; i < 1000 && sciezkaZLinku(link) != sen; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // until it has exec'd
    }
    ASSERT_EQ(sciezkaZLinku(link), sen);
    testy::zapiszPlik(sen + ".nowy", "nowa wersja");
    // The rename gives the path a new file and leaves the running one untouched; writing into a
    // running executable would fail with ETXTBSY.
    std::filesystem::rename(sen + ".nowy", sen);
    std::string surowy(4096, '\0');
    const ssize_t n = ::readlink(link.c_str(), surowy.data(), surowy.size());
    ASSERT_GT(n, 0);
    surowy.resize(static_cast<std::size_t>(n));
    // Reads the raw link first to prove that the kernel added its mark; otherwise the next check
    // could pass with nothing to strip.
    ASSERT_EQ(surowy, sen + " (deleted)");
    EXPECT_EQ(sciezkaZLinku(link), sen);
    EXPECT_EQ(sciezkaZLinku(folder / "nie-ma"), "");
}

TEST(ProcesTest, HomeFolderFallsBackToPasswordDatabase) {
    // Copied into a string because setenv may invalidate the pointer getenv gave.
    std::string dom = ::getenv("HOME") ? ::getenv("HOME") : "";
    ::setenv("HOME", "/dom/gracza", 1);
    EXPECT_EQ(katalogDomowy(), "/dom/gracza");
    ::setenv("HOME", "", 1);
    EXPECT_FALSE(katalogDomowy().empty());
    ::setenv("HOME", dom.c_str(), 1);
}

TEST(MiejsceTest, FreeSpace) {
    // A failed query becomes -1 and so fails the comparison.
    EXPECT_GT(wolneMiejsce("/").value_or(-1), 0);
    EXPECT_FALSE(wolneMiejsce("/nie/ma/takiego/miejsca").has_value());
}

}  // namespace
}  // namespace zimbrel::platforma
