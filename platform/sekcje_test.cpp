/*
 * Reads sections out of real ELF files: the running test program, and copies of it to which
 * objcopy adds a section. Damaged variants are made by cutting or patching the bytes of such a
 * copy, and each must give nothing. The tests need objcopy on the PATH.
 */
#include "platform/sekcje.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/proces.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel {
namespace {

using platforma::daneSekcji;
using platforma::sekcjaPliku;
using testy::czytajPlik;
using testy::zapiszPlik;

class Sekcje : public ::testing::Test {
  protected:
    // A copy of this test program with the section ".zimbrel.proba" holding `tresc`.
    std::string programZSekcja(const std::string& tresc) {
        std::string dane = folder / "dane", program = folder / "program";
        zapiszPlik(dane, tresc);
        std::filesystem::copy_file(platforma::sciezkaProgramu(), program);
        std::string polecenie =
            "objcopy --add-section .zimbrel.proba='" + dane + "' '" + program + "'";
        // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(std::system(polecenie.c_str()), 0);
        return program;
    }

    testy::FolderTymczasowy folder;
};

TEST_F(Sekcje, ReadsAnAddedSectionAndNothingForMissingOrUnloadedOnes) {
    // The explicit length keeps the NUL inside: 5 bytes, the NUL and 10 more make 16. Content cut
    // at a NUL would fail the comparison.
    std::string tresc("obraz\0i czcionka", 16);
    std::string program = programZSekcja(tresc);
    EXPECT_EQ(sekcjaPliku(program, ".zimbrel.proba"), tresc);
    EXPECT_EQ(sekcjaPliku(program, ".zimbrel.brak"), std::nullopt);
    // A mere prefix of the real name must not match.
    EXPECT_EQ(sekcjaPliku(program, ".zimbrel.prob"), std::nullopt);
    EXPECT_EQ(sekcjaPliku(program, ".bss"), std::nullopt);  // no bytes in the file
    EXPECT_EQ(sekcjaPliku(program, ""), std::nullopt) << "the null section has no bytes";
}

TEST_F(Sekcje, OwnFileIsTheRunningProgram) {
    // The table of section names lists its own name too, so its content can be checked without
    // adding a section.
    auto tutaj = daneSekcji(".shstrtab");
    ASSERT_TRUE(tutaj.has_value());
    EXPECT_NE(tutaj->find(".shstrtab"), std::string::npos);
    EXPECT_EQ(tutaj, sekcjaPliku(platforma::sciezkaProgramu(), ".shstrtab"));
}

TEST_F(Sekcje, BrokenFilesGiveNothing) {
    std::string program = programZSekcja("dane");
    std::string calosc = czytajPlik(program);
    // The cases below cut and patch the 64-byte header of a 64-bit file.
    ASSERT_GT(calosc.size(), 64u);

    EXPECT_EQ(sekcjaPliku(folder / "nie-ma", ".zimbrel.proba"), std::nullopt);
    // With 19 characters the text is longer than the 16 identification bytes, so it is the magic
    // number that turns it away.
    zapiszPlik(folder / "tekst", "to nie jest program");
    EXPECT_EQ(sekcjaPliku(folder / "tekst", ".zimbrel.proba"), std::nullopt);

    // Cut short: the section table lies at the end of the file.
    zapiszPlik(folder / "ucieta", calosc.substr(0, calosc.size() - 100));
    EXPECT_EQ(sekcjaPliku(folder / "ucieta", ".zimbrel.proba"), std::nullopt);
    // The header alone is intact, but the table it points to lies outside the file.
    zapiszPlik(folder / "naglowek", calosc.substr(0, 64));
    EXPECT_EQ(sekcjaPliku(folder / "naglowek", ".zimbrel.proba"), std::nullopt);

    // Section table offset (e_shoff, bytes 40..47 of a 64-bit header) far past the end.
    std::string zlyOffset = calosc;
    // Eight equal bytes read the same in either byte order.
    for (int i = 40; i < 48; ++i) zlyOffset[i] = '\x7f';
    zapiszPlik(folder / "offset", zlyOffset);
    EXPECT_EQ(sekcjaPliku(folder / "offset", ".zimbrel.proba"), std::nullopt);

    // An unknown class byte.
    std::string zlaKlasa = calosc;
    // Byte 4 is the class; only 1 (32-bit) and 2 (64-bit) are accepted.
    zlaKlasa[4] = 9;
    zapiszPlik(folder / "klasa", zlaKlasa);
    EXPECT_EQ(sekcjaPliku(folder / "klasa", ".zimbrel.proba"), std::nullopt);
}

}  // namespace
}  // namespace zimbrel
