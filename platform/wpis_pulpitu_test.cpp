/*
 * Checks the quoting of program paths against a table, then the data folder chosen for an
 * absolute, an empty and a relative setting.
 */
#include "platform/wpis_pulpitu.h"

#include <gtest/gtest.h>

namespace zimbrel::platforma {
namespace {

TEST(WpisPulpituTest, ExecArgumentsAndTheUsersDataFolder) {
    // In order: a plain path, a space (which needs nothing beyond the quotes), the four escaped
    // characters in one path, and a percent sign.
    struct {
        const char* sciezka;
        const char* exec;
    } przypadki[] = {
        {"/home/gracz/Applications/Zimbrel.app/Contents/MacOS/Zimbrel",
         "\"/home/gracz/Applications/Zimbrel.app/Contents/MacOS/Zimbrel\""},
        {"/dom/moje gry/Zimbrel", "\"/dom/moje gry/Zimbrel\""},
        {"/a\"b`c$d\\e", "\"/a\\\"b\\`c\\$d\\\\e\""},
        {"/100%/Zimbrel", "\"/100%%/Zimbrel\""},
    };
    for (const auto& p : przypadki) EXPECT_EQ(argumentExec(p.sciezka), p.exec) << p.sciezka;

    EXPECT_EQ(folderDanychUzytkownika("/xdg", "/home/g"), "/xdg");
    EXPECT_EQ(folderDanychUzytkownika("", "/home/g"), "/home/g/.local/share");
    EXPECT_EQ(folderDanychUzytkownika("wzgledny", "/home/g"), "/home/g/.local/share");
}

}  // namespace
}  // namespace zimbrel::platforma
