/*
 * Runs the chunk download against a fault server and checks what it leaves behind: the target
 * file, the log, the progress and the number of requests. The fixture gives the client a single
 * address and opens a file of 30 dots, so bytes that no chunk covered stay recognisable. Building
 * a task also registers its answer with the server; a test that needs another answer replaces it
 * afterwards, before the download starts.
 */
#include "engine/pula.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <zstd.h>

#include "release/uklad_magazynu.h"
#include "shared/deskryptor.h"
#include "shared/log.h"
#include "shared/skrot.h"
#include "tests/serwery/serwer_usterek.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel {
namespace {

using testy::FolderTymczasowy;
using testy::Odpowiedz;
using testy::SerwerUsterek;

std::string spakuj(const std::string& dane) {
    std::string wynik(ZSTD_compressBound(dane.size()), '\0');
    wynik.resize(ZSTD_compress(wynik.data(), wynik.size(), dane.data(), dane.size(), 1));
    return wynik;
}

// Chunks served by the fault server, written by the pool into one file.
class PulaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(serwer.dziala());
        ustawSciezkeLogu(folder / "log");
        siec.adresy = {serwer.adres()};
        // The file has to exist first: the open below has no O_CREAT.
        testy::zapiszPlik(folder / "plik", std::string(30, '.'));
        plik = Deskryptor(::open((folder / "plik").c_str(), O_RDWR));
    }
    void TearDown() override { ustawSciezkeLogu(""); }

    // A task for `tresc` at `miejsce`, served plain or packed.
    Zadanie zadanie(const std::string& tresc, std::int64_t miejsce, bool spakowany, int uchwyt) {
        // Digest and length describe the plain bytes even for a packed chunk; a packed size of 0
        // marks one served plain.
        Kawalek k{skrotDanych(tresc), static_cast<std::int64_t>(tresc.size()), 0};
        std::string dane = tresc;
        if (spakowany) {
            dane = spakuj(tresc);
            k.spakowane = static_cast<std::int64_t>(dane.size());
        }
        serwer.ustaw("/" + sciezkaKawalka(k), Odpowiedz::zwykla(200, dane));
        return Zadanie{uchwyt, miejsce, k};
    }

    FolderTymczasowy folder;
    SerwerUsterek serwer;
    Siec siec;
    // Tasks carry only the descriptor's number, so this owner must stay open until the download
    // has returned.
    Deskryptor plik;
    Postep postep;
};

TEST_F(PulaTest, WritesEveryChunkAtItsPlace) {
    // Queue order differs from file order (offsets 0, 20, 10), so bytes merely appended as they
    // arrive would not match.
    std::vector<Zadanie> kolejka{zadanie(std::string(10, 'a'), 0, false, plik.fd()),
                                 zadanie(std::string(10, 'b'), 20, true, plik.fd()),
                                 zadanie("0123456789", 10, false, plik.fd())};
    EXPECT_TRUE(pobierzKolejke(kolejka, siec, postep));
    EXPECT_EQ(testy::czytajPlik(folder / "plik"),
              std::string(10, 'a') + "0123456789" + std::string(10, 'b'));
    // Progress counts download sizes: 10 + 10 for the plain chunks, and the packed size, not 10,
    // for the middle one.
    EXPECT_EQ(postep.b(), 20 + kolejka[1].k.spakowane);
    for (const auto& z : kolejka) EXPECT_EQ(serwer.ile("/" + sciezkaKawalka(z.k)), 1);
}

TEST_F(PulaTest, FailedWriteOrStopStartsNoFurtherTask) {
    // Writing through a read-only descriptor fails with EBADF, the 9 expected in the log.
    Deskryptor tylkoOdczyt(::open((folder / "plik").c_str(), O_RDONLY));
    std::vector<Zadanie> kolejka{zadanie("abc", 0, false, tylkoOdczyt.fd())};
    EXPECT_FALSE(pobierzKolejke(kolejka, siec, postep));
    EXPECT_NE(testy::czytajPlik(folder / "log").find("  nie można zapisać, błąd 9\n"),
              std::string::npos);
    EXPECT_EQ(postep.b(), 0);

    // Raised before the pool starts: no thread fetches anything; the caller sees the flag.
    siec.ustawStop(true);
    kolejka = {zadanie("def", 0, false, plik.fd())};
    pobierzKolejke(kolejka, siec, postep);
    EXPECT_EQ(serwer.ile("/" + sciezkaKawalka(kolejka[0].k)), 0);
}

TEST_F(PulaTest, PlainChunkOfTheWrongLengthIsDamaged) {
    Zadanie z = zadanie("abcd", 0, false, plik.fd());
    // The answers are used in turn: three bytes against a declared four count as damage, and the
    // second attempt gets the whole chunk.
    serwer.ustaw("/" + sciezkaKawalka(z.k),
                 {Odpowiedz::zwykla(200, "abc"), Odpowiedz::zwykla(200, "abcd")});
    EXPECT_TRUE(pobierzKolejke({z}, siec, postep));
    EXPECT_NE(
        testy::czytajPlik(folder / "log").find("  uszkodzony kawałek " + z.k.sha.hex() + "\n"),
        std::string::npos);
    // The dot after the four bytes shows that nothing was written past the chunk's end.
    EXPECT_EQ(testy::czytajPlik(folder / "plik").substr(0, 5), "abcd.");
}

TEST_F(PulaTest, KeepsEveryConnectionBusyAndNoMoreThanTen) {
    // 120 chunks of three bytes, every answer a moment late: with more requests in flight than
    // connections, all 10 connections of the host are used and the other requests wait.
    std::vector<Zadanie> kolejka;
    std::string oczekiwane;
    for (int i = 0; i < 120; ++i) {
        // The texts run from "100" to "219": all different, so each chunk has its own digest, and
        // all three bytes long, so offsets go 0, 3, 6 up to 357.
        const std::string tresc = std::to_string(100 + i);
        kolejka.push_back(
            zadanie(tresc, static_cast<std::int64_t>(oczekiwane.size()), false, plik.fd()));
        Odpowiedz o = Odpowiedz::zwykla(200, tresc);
        // The delay makes requests overlap. The pool starts with 8 in flight and allows one more
        // per written chunk, so it passes 10 only after three have arrived.
        o.zwlokaMs = 50;
        serwer.ustaw("/" + sciezkaKawalka(kolejka.back().k), o);
        oczekiwane += tresc;
    }
    EXPECT_TRUE(pobierzKolejke(kolejka, siec, postep));
    EXPECT_EQ(testy::czytajPlik(folder / "plik"), oczekiwane);
    EXPECT_EQ(serwer.najwiecejNaRaz(), 10);
    EXPECT_LE(serwer.polaczenia(), 10);
    EXPECT_EQ(postep.b(), static_cast<std::int64_t>(oczekiwane.size()));
}

}  // namespace
}  // namespace zimbrel
