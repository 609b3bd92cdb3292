/*
 * Publishes small stores through `wydaj`, reads them back with `sprawdz`, and compares the
 * findings with what the publisher reported. The table-driven test damages a store in one way per
 * case and searches the problem lines for the text that case predicts. Every test and every case
 * builds its own `Stanowisko`, so damage done in one cannot reach another.
 */
#include "tools/wydaj/sprawdzanie.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "release/uklad_magazynu.h"
#include "tools/wydaj/stanowisko_test.h"

namespace zimbrel {
namespace {

using testy::czytajPlik;
using testy::Stanowisko;
using testy::zapiszPlik;
namespace fs = std::filesystem;

// True when one of `bledy` holds `tekst`.
bool jest(const std::vector<std::string>& bledy, const std::string& tekst) {
    // A substring is enough, so a case may expect a bare object path and leave the rest of the
    // message open.
    for (const auto& b : bledy)
        if (b.find(tekst) != std::string::npos) return true;
    return false;
}

std::string zlacz(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += x + "\n";
    return s;
}

TEST(SprawdzanieTest, APublishedStoreIsSound) {
    Stanowisko s;
    auto w = wydaj(s.ustawienia(7));
    ASSERT_TRUE(w.ok()) << w.blad;
    auto wynik = sprawdz(s.magazyn, s.klucz->publiczny());
    EXPECT_TRUE(wynik.ok()) << zlacz(wynik.bledy);
    ASSERT_TRUE(wynik.wydanie);
    EXPECT_EQ(wynik.wydanie->numer, 7);
    ASSERT_TRUE(wynik.spis);
    // Six files, the empty one included; `pusty-folder` holds no file and adds no entry.
    EXPECT_EQ(wynik.spis->size(), 6u);
    EXPECT_EQ(wynik.obiekty, w.obiekty - 1);  // every object but the manifest
    EXPECT_EQ(wynik.bajty, w.bajty);
    EXPECT_TRUE(jest(wynik.sprawdzone, "signature verified; release 7"));
}

// Breaks a published store in one way; the check must name what is wrong.
struct Usterka {
    const char* nazwa;
    // Damages the files under `s.magazyn`. The manifest and descriptor passed in were read
    // beforehand, so object paths can still be worked out after their files are gone.
    std::function<std::string(const Stanowisko&, const Spis&, const Wydanie&)>
        zepsuj;  // gives the expected text
};

TEST(SprawdzanieTest, NamesEveryProblemOfABrokenStore) {
    Usterka usterki[] = {
        {"missing chunk",
         [](const Stanowisko& s, const Spis& spis, const Wydanie&) {
             auto p = sciezkaKawalka(spis.at("dane/teksty_pl.txt").kawalki[1]);
             fs::remove(s.magazyn + "/" + p);
             return p + ": missing";
         }},
        {"damaged packed chunk",
         [](const Stanowisko& s, const Spis& spis, const Wydanie&) {
             auto p = sciezkaKawalka(spis.at("dane/teksty_pl.txt").kawalki[0]);
             std::string d = czytajPlik(s.magazyn + "/" + p);
             // One flipped bit keeps the object's size, so comparing sizes cannot catch this. Only
             // the path is expected, because either unpacking or the digest may be what fails.
             d[d.size() / 2] ^= 1;
             zapiszPlik(s.magazyn + "/" + p, d);
             return p;
         }},
        {"plain chunk of another length",
         [](const Stanowisko& s, const Spis& spis, const Wydanie&) {
             auto p = sciezkaKawalka(spis.at("dane/mapa.bin").kawalki[0]);
             // One byte too many: the size no longer matches the manifest.
             zapiszPlik(s.magazyn + "/" + p, czytajPlik(s.magazyn + "/" + p) + "x");
             return p;
         }},
        {"plain chunk with other bytes",
         [](const Stanowisko& s, const Spis& spis, const Wydanie&) {
             auto p = sciezkaKawalka(spis.at("dane/mapa.bin").kawalki[2]);
             std::string d = czytajPlik(s.magazyn + "/" + p);
             // The length stays right here, so the digest is what has to give the damage away.
             d[0] ^= 1;
             zapiszPlik(s.magazyn + "/" + p, d);
             return p + ": its content's SHA-256";
         }},
        {"missing start program",
         [](const Stanowisko& s, const Spis&, const Wydanie& w) {
             fs::remove(s.magazyn + "/" + sciezkaKawalka(w.launcher));
             return sciezkaKawalka(w.launcher) + ": missing (the start program)";
         }},
        {"missing manifest",
         [](const Stanowisko& s, const Spis&, const Wydanie& w) {
             // Removing the whole folder works whether or not the manifest was packed, and the
             // expected text is the start of both names, with and without ".z".
             fs::remove_all(s.magazyn + "/spis");
             return "spis/" + w.spis;
         }},
        {"descriptor changed after signing",
         [](const Stanowisko& s, const Spis&, const Wydanie&) {
             std::string d = czytajPlik(s.magazyn + "/wydanie-mac.txt");
             // Relies on the loop below publishing release 1. Both strings are 7 characters long,
             // so only the digit changes and the signature no longer covers the text.
             d.replace(d.find("numer 1"), 7, "numer 9");
             zapiszPlik(s.magazyn + "/wydanie-mac.txt", d);
             return std::string("wydanie-mac.txt: the signature does not verify");
         }},
        {"missing descriptor",
         [](const Stanowisko& s, const Spis&, const Wydanie&) {
             fs::remove(s.magazyn + "/wydanie-mac.txt");
             return std::string("wydanie-mac.txt: missing");
         }},
    };
    for (const auto& u : usterki) {
        Stanowisko s;
        auto w = wydaj(s.ustawienia(1));
        ASSERT_TRUE(w.ok()) << w.blad;
        // The manifest has to be read while the store is still whole, since the cases pick their
        // chunks from it.
        auto spis = sprawdz(s.magazyn, s.klucz->publiczny()).spis;
        ASSERT_TRUE(spis);
        std::string oczekiwane = u.zepsuj(s, *spis, w.wydanie);
        auto wynik = sprawdz(s.magazyn, s.klucz->publiczny(), 3);
        EXPECT_FALSE(wynik.ok()) << u.nazwa;
        EXPECT_TRUE(jest(wynik.bledy, oczekiwane)) << u.nazwa << ": " << zlacz(wynik.bledy);
    }
}

TEST(SprawdzanieTest, AnotherKeyDoesNotVerify) {
    Stanowisko s;
    ASSERT_TRUE(wydaj(s.ustawienia(1)).ok());
    KluczWydania inny = s.klucz->publiczny();
    // `inny` is a copy, so the store and its real key stay as they were; one bit makes it differ.
    inny[5] ^= 1;
    auto wynik = sprawdz(s.magazyn, inny);
    EXPECT_FALSE(wynik.ok());
    EXPECT_TRUE(jest(wynik.bledy, "the signature does not verify")) << zlacz(wynik.bledy);
}

}  // namespace
}  // namespace zimbrel
