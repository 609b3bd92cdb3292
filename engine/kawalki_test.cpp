#include "engine/kawalki.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "shared/deskryptor.h"
#include "shared/skrot.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel {
namespace {

using testy::FolderTymczasowy;

Kawalek kawalekZ(const std::string& tresc) {
    return Kawalek{skrotDanych(tresc), static_cast<std::int64_t>(tresc.size()), 0};
}

TEST(KawalkiTest, ReuseMapKeepsTheFirstOccurrence) {
    Plik stary{"", 0, {kawalekZ("aa"), kawalekZ("bbb"), kawalekZ("aa"), kawalekZ("c")}};
    MapaUzycia mapa = mapaUzycia(stary);
    EXPECT_EQ(mapa,
              (MapaUzycia{{skrotDanych("aa"), 0}, {skrotDanych("bbb"), 2}, {skrotDanych("c"), 7}}));
}

// The new file repeats chunks of the old one at other offsets, one chunk lies in place
// already, one is new: only the new one is queued, and progress counts all of them.
TEST(KawalkiTest, PlacementUsesWhatLiesOnTheDisk) {
    FolderTymczasowy folder;
    testy::zapiszPlik(folder / "stary", "AAAABBBBCCCC");
    testy::zapiszPlik(folder / "nowy", "xxxxxxxxDDDDxxxx");  // "DDDD" already in place at 8
    Deskryptor stary(::open((folder / "stary").c_str(), O_RDONLY));
    Deskryptor nowy(::open((folder / "nowy").c_str(), O_RDWR));
    ASSERT_TRUE(stary.otwarty() && nowy.otwarty());
    Plik starySpis{"", 12, {kawalekZ("AAAA"), kawalekZ("BBBB"), kawalekZ("CCCC")}};
    MapaUzycia mapa = mapaUzycia(starySpis);

    std::vector<Kawalek> kawalki{kawalekZ("CCCC"), kawalekZ("AAAA"), kawalekZ("DDDD"),
                                 kawalekZ("EEEE")};
    std::vector<Zadanie> kolejka;
    Postep postep;
    std::int64_t miejsce = 0;
    for (const auto& k : kawalki) {
        przygotujKawalek(true, nowy.fd(), miejsce, k, stary.fd(), mapa, kolejka, postep);
    }
    EXPECT_EQ(miejsce, 16);
    EXPECT_EQ(postep.b(), 16);
    ASSERT_EQ(kolejka.size(), 1u);
    EXPECT_EQ(kolejka[0].uchwyt, nowy.fd());
    EXPECT_EQ(kolejka[0].miejsce, 12);
    EXPECT_EQ(kolejka[0].k, kawalekZ("EEEE"));
    EXPECT_EQ(testy::czytajPlik(folder / "nowy"), "CCCCAAAADDDDxxxx");

    // Without the in-place flag the chunk in place is not trusted; without an old file nothing
    // is copied.
    kolejka.clear();
    miejsce = 8;
    przygotujKawalek(false, nowy.fd(), miejsce, kawalekZ("DDDD"), -1, mapa, kolejka, postep);
    EXPECT_EQ(kolejka.size(), 1u);
    // An old file whose bytes no longer match the map is not copied from.
    testy::zapiszPlik(folder / "stary", "AAAAbBBBCCCC");
    miejsce = 0;
    przygotujKawalek(false, nowy.fd(), miejsce, kawalekZ("BBBB"), stary.fd(), mapa, kolejka,
                     postep);
    EXPECT_EQ(kolejka.size(), 2u);
    EXPECT_EQ(testy::czytajPlik(folder / "nowy"), "CCCCAAAADDDDxxxx");
}

TEST(KawalkiTest, PositionedWrite) {
    FolderTymczasowy folder;
    testy::zapiszPlik(folder / "p", "0123456789");
    Deskryptor p(::open((folder / "p").c_str(), O_RDWR));
    EXPECT_TRUE(zapiszNaMiejscu(p.fd(), 3, "abc"));
    EXPECT_EQ(testy::czytajPlik(folder / "p"), "012abc6789");
    Deskryptor tylkoOdczyt(::open((folder / "p").c_str(), O_RDONLY));
    EXPECT_FALSE(zapiszNaMiejscu(tylkoOdczyt.fd(), 0, "x"));
}

}  // namespace
}  // namespace zimbrel
