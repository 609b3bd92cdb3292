/*
 * Checks the digest functions against known values and against each other: a stream cut into
 * uneven pieces, and files around the block size, must give the digest of the same bytes taken at
 * once. A counting stop flag then pins down how often the file reader looks at it.
 */
#include "shared/skrot.h"

#include <gtest/gtest.h>

#include <atomic>

#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel {
namespace {

using testy::FolderTymczasowy;
using testy::zapiszPlik;

constexpr char pusty[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// A stop flag that rises after it has been read `ile` times.
class StopPo : public Zatrzymanie {
  public:
    explicit StopPo(int ile) : zostalo_(ile) {}
    // fetch_sub gives the value before the subtraction: starting from 1, the first read sees 1 and
    // answers false, the second sees 0 and answers true.
    bool stop() const override { return zostalo_.fetch_sub(1) <= 0; }
    // The counter falls on every read, also below zero, so the difference is the number of reads.
    int odczyty(int poczatek) const { return poczatek - zostalo_.load(); }

  private:
    mutable std::atomic<int> zostalo_;
};

TEST(SkrotTest, KnownDigests) {
    EXPECT_EQ(skrotDanych(std::string_view()), pusty);
    EXPECT_EQ(skrotDanych(std::string_view("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(SkrotTest, StreamOfPiecesGivesTheDigestOfTheWhole) {
    SkrotStrumienia pusta;
    EXPECT_EQ(pusta.koniec(), pusty);

    std::string dane(200000, '\0');
    for (std::size_t i = 0; i < dane.size(); ++i) dane[i] = static_cast<char>(i * 7 % 253);
    SkrotStrumienia s;
    ASSERT_TRUE(s.dziala());
    // Pieces of 1, 3, 9, 27 ... bytes starting at 0, 1, 4, 13 ...; `substr` cuts the last one at
    // the end of the data.
    for (std::size_t od = 0, krok = 1; od < dane.size(); od += krok, krok *= 3)
        EXPECT_TRUE(s.dodaj(std::string_view(dane).substr(od, krok)));
    EXPECT_TRUE(s.dodaj(std::string_view()));
    EXPECT_EQ(s.koniec(), skrotDanych(dane));
}

TEST(SkrotTest, FilesOfEdgeSizes) {
    FolderTymczasowy folder;
    zapiszPlik(folder / "pusty", "");
    EXPECT_EQ(skrotPliku(folder / "pusty"), pusty);
    EXPECT_EQ(skrotPliku(folder / "brak"), "");

    // One byte under a block, exactly one block, and three blocks plus one byte: 3 * 1048576 + 1 =
    // 3145729.
    for (std::size_t rozmiar : {std::size_t{1048575}, std::size_t{1048576}, std::size_t{3145729}}) {
        std::string dane(rozmiar, '\0');
        for (std::size_t i = 0; i < rozmiar; ++i) dane[i] = static_cast<char>(i * 131 % 251);
        zapiszPlik(folder / "plik", dane);
        EXPECT_EQ(skrotPliku(folder / "plik"), skrotDanych(dane)) << rozmiar;
    }
}

TEST(SkrotTest, StopFlagReadBeforeFirstAndAfterEveryBlock) {
    FolderTymczasowy folder;
    zapiszPlik(folder / "plik", std::string(1048576, 'z'));
    std::string caly = skrotDanych(std::string(1048576, 'z'));

    StopPo odRazu(0);
    EXPECT_EQ(skrotPliku(folder / "plik", &odRazu), "");

    // Exactly one block: one check before it, one after it, then the empty read ends the loop.
    StopPo poPierwszym(1);
    // The look after the only block finds the flag raised, so the result is empty although every
    // byte was hashed.
    EXPECT_EQ(skrotPliku(folder / "plik", &poPierwszym), "");
    StopPo nigdy(2);
    EXPECT_EQ(skrotPliku(folder / "plik", &nigdy), caly);
    // Both allowed reads were used; a third look, after the empty read, would have raised the flag
    // and lost the digest.
    EXPECT_EQ(nigdy.odczyty(2), 2);
}

}  // namespace
}  // namespace zimbrel
