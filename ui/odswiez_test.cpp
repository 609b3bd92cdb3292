#include "ui/odswiez.h"

#include <gtest/gtest.h>

#include "ui/widok.h"

namespace zimbrel {
namespace {

TEST(OdswiezPostep, SmoothsTheSpeedOfSamplesMoreThan07SecondsApart) {
    Widok widok;
    Probka p;
    widok.postep->etap(1, 100000000);

    // The first sample only records where counting starts.
    widok.postep->ustawB(500000);
    EXPECT_TRUE(odswiezPostep(widok, p, 100.0));
    EXPECT_EQ(widok.szybkosc, 0);
    EXPECT_EQ(p.bylo, 500000);
    EXPECT_EQ(p.kiedy, 100.0);

    // 0.7 s or less after it: no sample.
    widok.postep->ustawB(900000);
    EXPECT_FALSE(odswiezPostep(widok, p, 100.6));
    EXPECT_EQ(p.bylo, 500000);

    // Rates 1 000 000 then 2 000 000 bytes/s.
    widok.postep->ustawB(1500000);
    EXPECT_TRUE(odswiezPostep(widok, p, 101.0));
    EXPECT_DOUBLE_EQ(widok.szybkosc, 1000000);
    widok.postep->ustawB(3500000);
    EXPECT_TRUE(odswiezPostep(widok, p, 102.0));
    EXPECT_DOUBLE_EQ(widok.szybkosc, 1300000);

    // A count that went down (a new stage) keeps the speed but moves the sample.
    widok.postep->ustawB(1000);
    EXPECT_TRUE(odswiezPostep(widok, p, 103.0));
    EXPECT_DOUBLE_EQ(widok.szybkosc, 1300000);
    EXPECT_EQ(p.bylo, 1000);
    EXPECT_EQ(p.kiedy, 103.0);
}

TEST(OdswiezPostep, OutsideDownloadingSamplesWithoutSpeedOrPicture) {
    Widok widok;
    Probka p;
    widok.postep->etap(3, 1000);
    EXPECT_FALSE(odswiezPostep(widok, p, 10.0));
    widok.postep->ustawB(800);
    EXPECT_FALSE(odswiezPostep(widok, p, 11.0));
    EXPECT_EQ(widok.szybkosc, 0);
    EXPECT_EQ(p.bylo, 800);
    EXPECT_EQ(p.kiedy, 11.0);

    // Downloading starts: the previous sample is already there, so the rate counts from it.
    widok.postep->etap(1, 1000);
    widok.postep->ustawB(2800);
    EXPECT_TRUE(odswiezPostep(widok, p, 12.0));
    EXPECT_DOUBLE_EQ(widok.szybkosc, 2000);
}

}  // namespace
}  // namespace zimbrel
