/*
 * Runs one table of figures twice, first under the locale the process has and then under one with
 * a decimal comma, expecting identical texts. The second run changes process-wide state, the
 * numeric locale and LOCPATH, and puts both back for later tests.
 */
#include "ui/transfer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "tests/wspolne/lokalizacja_przecinka.h"
#include "ui/ekrany.h"
#include "ui/jezyk.h"

namespace zimbrel {
namespace {

// The speed cases sit on the threshold: 10000 exactly shows no speed, while 10000.5 shows one that
// rounds to 0.0. The last case has 104858 bytes, just over a tenth of a megabyte, and a total too
// large for 32 bits.
void sprawdzLiczby() {
    struct Przypadek {
        std::int64_t zrobione, razem;
        double szybkosc;
        const char* angielski;
        const char* polski;
    } przypadki[] = {
        {1572864, 314572800, 2411724.8, "1.5 of 300.0 MB, 2.3 MB/s", "1,5 z 300,0 MB, 2,3 MB/s"},
        {1572864, 314572800, 10000, "1.5 of 300.0 MB", "1,5 z 300,0 MB"},
        {1572864, 314572800, 10000.5, "1.5 of 300.0 MB, 0.0 MB/s", "1,5 z 300,0 MB, 0,0 MB/s"},
        {0, 0, 0, "0.0 of 0.0 MB", "0,0 z 0,0 MB"},
        {104858, 12345678901, 0, "0.1 of 11773.8 MB", "0,1 z 11773,8 MB"},
    };
    for (auto p : przypadki) {
        EXPECT_EQ(tekstTransferu(p.zrobione, p.razem, p.szybkosc, false).toStdString(),
                  p.angielski);
        EXPECT_EQ(tekstTransferu(p.zrobione, p.razem, p.szybkosc, true).toStdString(), p.polski);
    }
    // The screen function takes no language argument, so the global setting is fixed first.
    // Shifting by 20 makes exactly 12345 MB, which must appear without a thousands separator.
    ustawJezyk(false);
    EXPECT_EQ(ekranBrakMiejsca(std::int64_t(12345) << 20).opis.toStdString(),
              "About 12345 MB is needed. Free some space and try again.");
}

TEST(Transfer, FiguresInBothLanguages) {
    sprawdzLiczby();
}

// The C library's numbers follow a decimal-comma locale here; the figures must not.
TEST(Transfer, FiguresIgnoreTheLocale) {
    auto lokalizacja = testy::lokalizacjaPrzecinka();
    if (!lokalizacja) GTEST_SKIP() << "no decimal-comma locale installed and localedef failed";
    const char* stary = std::getenv("LOCPATH");
    // Copied, because the `setenv` below may invalidate the pointer from `getenv`.
    std::string dawny = stary ? stary : "";
    if (!lokalizacja->locpath.empty()) ::setenv("LOCPATH", lokalizacja->locpath.c_str(), 1);
    // Also a copy: the next `setlocale` may overwrite the returned string.
    std::string staraLokalizacja = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, lokalizacja->nazwa.c_str()), nullptr);
    char bufor[16];
    std::snprintf(bufor, sizeof bufor, "%.1f", 1.5);
    // Proves that the comma locale is in force; otherwise the figures below would pass without
    // testing anything.
    EXPECT_STREQ(bufor, "1,5");
    sprawdzLiczby();
    std::setlocale(LC_NUMERIC, staraLokalizacja.c_str());
    // An unset variable is not the same as an empty one, so it is removed rather than set to "".
    if (stary)
        ::setenv("LOCPATH", dawny.c_str(), 1);
    else
        ::unsetenv("LOCPATH");
}

}  // namespace
}  // namespace zimbrel
