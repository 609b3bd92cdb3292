#include "platform/proces.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/miejsce.h"

namespace zimbrel::platforma {
namespace {

TEST(ProcesTest, BundleOfExecutable) {
    EXPECT_EQ(pakietZeSciezki("/A/Zimbrel.app/Contents/MacOS/Zimbrel"), "/A/Zimbrel.app");
    EXPECT_EQ(pakietZeSciezki("/opt/zimbrel/Zimbrel"), "/opt/zimbrel");
    EXPECT_EQ(pakietZeSciezki("/Zimbrel"), "/");
}

TEST(ProcesTest, OwnExecutableAndEnvironment) {
    EXPECT_TRUE(sciezkaProgramu().ends_with("/testy_platform"));
    ::setenv("ZIMBREL_PROBA", "a=b", 1);
    EXPECT_EQ(srodowiskoProcesu()["ZIMBREL_PROBA"], "a=b");
    ::unsetenv("ZIMBREL_PROBA");
}

TEST(ProcesTest, HomeFolderFallsBackToPasswordDatabase) {
    std::string dom = ::getenv("HOME") ? ::getenv("HOME") : "";
    ::setenv("HOME", "/dom/gracza", 1);
    EXPECT_EQ(katalogDomowy(), "/dom/gracza");
    ::setenv("HOME", "", 1);
    EXPECT_FALSE(katalogDomowy().empty());
    ::setenv("HOME", dom.c_str(), 1);
}

TEST(MiejsceTest, FreeSpace) {
    EXPECT_GT(wolneMiejsce("/").value_or(-1), 0);
    EXPECT_FALSE(wolneMiejsce("/nie/ma/takiego/miejsca").has_value());
}

}  // namespace
}  // namespace zimbrel::platforma
