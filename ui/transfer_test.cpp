#include "ui/transfer.h"

#include <gtest/gtest.h>

namespace zimbrel {
namespace {

TEST(Transfer, FiguresInBothLanguages) {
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
}

}  // namespace
}  // namespace zimbrel
