/*
 * Tests the offsets recorded by mapaUzycia and the writes of zapiszNaMiejscu on a real temporary
 * file.
 */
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
    // Lengths 2, 3, 2 and 1 put the chunks at offsets 0, 2, 5 and 7; the second "aa", at 5, must
    // not replace the first.
    Plik stary{"", 0, {kawalekZ("aa"), kawalekZ("bbb"), kawalekZ("aa"), kawalekZ("c")}};
    MapaUzycia mapa = mapaUzycia(stary);
    EXPECT_EQ(mapa,
              (MapaUzycia{{skrotDanych("aa"), 0}, {skrotDanych("bbb"), 2}, {skrotDanych("c"), 7}}));
}

TEST(KawalkiTest, PositionedWrite) {
    FolderTymczasowy folder;
    testy::zapiszPlik(folder / "p", "0123456789");
    Deskryptor p(::open((folder / "p").c_str(), O_RDWR));
    EXPECT_TRUE(zapiszNaMiejscu(p.fd(), 3, "abc"));
    EXPECT_EQ(testy::czytajPlik(folder / "p"), "012abc6789");
    // A descriptor without write access makes pwrite fail, which must come back as an error.
    Deskryptor tylkoOdczyt(::open((folder / "p").c_str(), O_RDONLY));
    EXPECT_FALSE(zapiszNaMiejscu(tylkoOdczyt.fd(), 0, "x"));
}

}  // namespace
}  // namespace zimbrel
