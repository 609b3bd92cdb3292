#include "shared/blad.h"

#include <gtest/gtest.h>

namespace zimbrel {
namespace {

TEST(BladTest, LogTextNamesTheStepThePathAndTheErrno) {
    struct Przypadek {
        Blad blad;
        const char* tekst;
    };
    for (const auto& p : std::initializer_list<Przypadek>{
             {{Czynnosc::tworzenie, 20, "data/a.pak"}, "nie można utworzyć data/a.pak, błąd 20"},
             {{Czynnosc::zapis, 5, ""}, "nie można zapisać, błąd 5"},
             {{Czynnosc::zmianaNazwy, 21, ".wydanie"}, "nie można zapisać .wydanie, błąd 21"},
             {{Czynnosc::podmiana, 16, "f5/p1"}, "nie można podmienić f5/p1, błąd 16"},
         }) {
        EXPECT_EQ(tekstBledu(p.blad), p.tekst);
    }
}

}  // namespace
}  // namespace zimbrel
