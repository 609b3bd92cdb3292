/*
 * Tests the check of an object on bytes in memory, then the whole fetch against a test server.
 * Both use one short text, plain and zstd-packed, with a Kawalek describing each form. Damage is
 * made by changing the bytes or the named length, so each case departs from a valid object in one
 * respect.
 */
#include "engine/obiekt.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include "shared/log.h"
#include "shared/skrot.h"
#include "tests/serwery/serwer_usterek.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel {
namespace {

using testy::Odpowiedz;

std::string spakuj(const std::string& dane) {
    // ZSTD_compressBound gives the worst-case size, so the compression has room; the string is
    // then cut to the length really written.
    std::string wynik(ZSTD_compressBound(dane.size()), '\0');
    wynik.resize(ZSTD_compress(wynik.data(), wynik.size(), dane.data(), dane.size(), 1));
    return wynik;
}

const std::string tresc = "zawartosc obiektu";
// Built from `tresc`, so it must stay below it: globals of one source file are initialized in
// order of definition.
const std::string spakowana = spakuj(tresc);

Kawalek zwykly() {
    return Kawalek{skrotDanych(tresc), static_cast<std::int64_t>(tresc.size()), 0};
}
Kawalek spakowany() {
    Kawalek k = zwykly();
    k.spakowane = static_cast<std::int64_t>(spakowana.size());
    return k;
}

TEST(ObiektTest, OnlyTheNamedLengthAndDigestPass) {
    // The text has 17 bytes. krotszy names 16 for a frame that unpacks to 17, dluzszy names 18 for
    // the plain text; both keep the right digest, so only the length can refuse them.
    Kawalek krotszy = spakowany();
    krotszy.ile -= 1;
    Kawalek dluzszy = zwykly();
    dluzszy.ile += 1;
    struct Przypadek {
        const char* opis;
        std::string dane;
        Kawalek k;
        bool dobry;
    } przypadki[] = {
        {"plain", tresc, zwykly(), true},
        {"packed", spakowana, spakowany(), true},
        {"plain, wrong digest", "Zawartosc obiektu", zwykly(), false},
        {"plain, one byte short", tresc.substr(1), zwykly(), false},
        {"plain, longer than named", tresc, dluzszy, false},
        {"packed, unpacks to another length", spakowana, krotszy, false},
        {"packed, not zstd", tresc, spakowany(), false},
        {"packed, wrong content", spakuj("Zawartosc obiektu"), spakowany(), false},
    };
    for (const auto& p : przypadki) {
        auto oczekiwany = p.dobry ? std::optional<std::string>(tresc) : std::nullopt;
        EXPECT_EQ(sprawdzObiekt(p.dane, p.k), oczekiwany) << p.opis;
    }
}

TEST(ObiektTest, TellsNotFetchedFromDamaged) {
    testy::SerwerUsterek serwer;
    ASSERT_TRUE(serwer.dziala());
    testy::FolderTymczasowy folder;
    ustawSciezkeLogu(folder / "log");
    Siec siec;
    siec.adresy = {serwer.adres()};
    serwer.ustaw("/dobry", Odpowiedz::zwykla(200, spakowana));
    serwer.ustaw("/zly", Odpowiedz::zwykla(200, spakuj("Zawartosc obiektu")));
    // The limit is the packed length, so one extra byte makes the fetch itself fail: the result is
    // niePobrany, not uszkodzony.
    serwer.ustaw("/za-dlugi", Odpowiedz::zwykla(200, spakowana + "x"));  // over the limit

    Obiekt o = pobierzObiekt(siec, "dobry", spakowany(), 1, 1, {});
    EXPECT_EQ(o, tresc);
    o = pobierzObiekt(siec, "zly", spakowany(), 1, 1, {});
    ASSERT_FALSE(o);
    EXPECT_EQ(o.blad(), BrakObiektu::uszkodzony);
    // No answer was set for "brak", so it stands for an object the server does not have.
    for (const char* sciezka : {"za-dlugi", "brak"}) {
        o = pobierzObiekt(siec, sciezka, spakowany(), 1, 1, {});
        ASSERT_FALSE(o) << sciezka;
        EXPECT_EQ(o.blad(), BrakObiektu::niePobrany) << sciezka;
    }
    ustawSciezkeLogu("");
}

}  // namespace
}  // namespace zimbrel
