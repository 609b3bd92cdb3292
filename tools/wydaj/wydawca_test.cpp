/*
 * Publishes small made-up game folders into temporary stores with `wydaj` and judges the result
 * from outside, by reading the store's files and the returned counts. Each test builds its own
 * `Stanowisko`, which supplies the key, game folder, start program and settings, so the tests
 * share no state. Reading back follows a client's path: descriptor checked with the public key,
 * then manifest by digest, then chunks. The other tests publish twice or spoil something first,
 * and compare listings of the store from before and after.
 */
#include "tools/wydaj/wydawca.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "release/wydanie.h"
#include "tools/wydaj/stanowisko_test.h"

namespace zimbrel {
namespace {

using testy::czytajPlik;
using testy::Stanowisko;
using testy::zapiszPlik;
namespace fs = std::filesystem;

// Every file below `folder`, relative to it.
std::set<std::string> pliki(const std::string& folder) {
    // Contents are dropped and the paths kept in a sorted set, so two listings can be compared
    // with ==, whatever order the folder was walked in.
    std::set<std::string> wynik;
    for (const auto& [sciezka, tresc] : testy::plikiFolderu(folder)) wynik.insert(sciezka);
    return wynik;
}

// The manifest a published descriptor names, read back with the project's reader.
std::optional<Spis> spisZMagazynu(const Stanowisko& s, const Wydanie& w) {
    // A packed size of 0 means the manifest is stored plain, under its bare digest; otherwise the
    // object has the ".z" suffix. The digest is that of the plain text in both cases.
    auto surowe = s.obiekt("spis/" + w.spis + (w.spisSpakowany > 0 ? ".z" : ""));
    if (!surowe) return std::nullopt;
    std::optional<std::string> tekst = *surowe;
    if (w.spisSpakowany > 0) tekst = rozpakuj(*surowe, w.spisIle);
    // Checked after unpacking, because the digest covers the plain text. Damage therefore gives an
    // empty result instead of a manifest with wrong lines.
    if (!tekst || skrotDanych(std::string_view(*tekst)) != w.spis) return std::nullopt;
    return czytajSpis(*tekst);
}

// Follows one release from the game folder through the store and back, then accounts for every
// file in the store.
TEST(WydawcaTest, PublishesWhatTheProjectsReadersAccept) {
    Stanowisko s;
    ASSERT_TRUE(s.klucz);
    // An executable bit the manifest cannot carry, and an empty folder: published, with warnings.
    ::chmod((s.gra + "/a+b@c-d_e.1").c_str(), 0755);
    auto w = wydaj(s.ustawienia(1));
    ASSERT_TRUE(w.ok()) << w.blad;
    // Both oddities are warnings, not errors, and the checks below also fix their order: the
    // executable file first, then the empty folder.
    ASSERT_EQ(w.ostrzezenia.size(), 2u);
    EXPECT_NE(w.ostrzezenia[0].find("\"a+b@c-d_e.1\": executable, but players get it without"),
              std::string::npos)
        << w.ostrzezenia[0];
    EXPECT_NE(w.ostrzezenia[1].find("\"pusty-folder\": an empty folder"), std::string::npos)
        << w.ostrzezenia[1];

    auto opis = s.obiekt("wydanie-mac.txt");
    ASSERT_TRUE(opis);
    EXPECT_EQ(*opis, w.tekstWydania);
    // Parsing takes the public key, so this passes only for a descriptor signed with the key the
    // release was published with.
    auto wydanie = czytajWydanie(*opis, s.klucz->publiczny());
    ASSERT_TRUE(wydanie);
    EXPECT_EQ(*wydanie, w.wydanie);
    EXPECT_EQ(wydanie->numer, 1);
    EXPECT_EQ(wydanie->adresy, s.ustawienia(1).adresy);
    EXPECT_EQ(s.kawalek(wydanie->launcher), czytajPlik(s.program));

    auto spis = spisZMagazynu(s, *wydanie);
    ASSERT_TRUE(spis);
    auto wGrze = pliki(s.gra);
    std::set<std::string> wSpisie;
    for (const auto& [sciezka, p] : *spis) {
        wSpisie.insert(sciezka);
        std::string tresc = czytajPlik(s.gra + "/" + sciezka);
        EXPECT_EQ(p.sha, skrotPliku(s.gra + "/" + sciezka)) << sciezka;
        EXPECT_EQ(p.ile, static_cast<std::int64_t>(tresc.size())) << sciezka;
        EXPECT_EQ(s.plik(p), tresc) << sciezka;
    }
    // Equality works in both directions: a game file missing from the manifest fails, and so does
    // a manifest line without a file.
    EXPECT_EQ(wSpisie, wGrze);
    EXPECT_EQ(w.pliki, 6);

    // Text packs, random bytes are stored plain, an empty file has no chunk, and a copy of a
    // file is stored once.
    for (const auto& k : spis->at("dane/teksty_pl.txt").kawalki) EXPECT_GT(k.spakowane, 0);
    for (const auto& k : spis->at("dane/mapa.bin").kawalki) EXPECT_EQ(k.spakowane, 0);
    EXPECT_TRUE(spis->at("dane/pusty").kawalki.empty());
    // The copy has its own chunk lines, but they name the same objects as the original's.
    EXPECT_EQ(spis->at("dane/kopia.bin").kawalki, spis->at("dane/mapa.bin").kawalki);
    EXPECT_GT(spis->at("dane/mapa.bin").kawalki.size(), 3u);
    // `obiekty` counts the start program and the manifest on top of the distinct chunks. The
    // copied file makes up for these two: with at least 4 chunks listed twice, distinct objects
    // number at most `kawalki` - 4 + 2.
    EXPECT_LT(w.obiekty, w.kawalki);
    EXPECT_EQ(w.noweObiekty, w.obiekty);

    // Only finished objects are left, each where a client looks for it, and the publisher's own
    // files: the lock, the key and the descriptor kept in the history.
    std::set<std::string> historia = {"historia/.blokada", "historia/klucz-publiczny.txt",
                                      "historia/wydanie-1.txt"};
    for (const auto& p : pliki(s.magazyn)) {
        EXPECT_EQ(p.find(".tmp"), std::string::npos) << p;
        EXPECT_TRUE(p == "wydanie-mac.txt" || p.starts_with("k/") || p.starts_with("spis/") ||
                    historia.count(p))
            << p;
    }
    // Besides the objects there is one descriptor, plus the three history files named above. A
    // stray file anywhere in the store breaks this sum.
    EXPECT_EQ(static_cast<std::int64_t>(pliki(s.magazyn).size()), w.obiekty + 1 + 3);
    EXPECT_EQ(s.obiekt("historia/wydanie-1.txt"), *opis);
    EXPECT_EQ(s.obiekt("historia/klucz-publiczny.txt"), s.klucz->publicznyHex() + "\n");
}

TEST(WydawcaTest, PublishingTheSameFolderAgainAddsNoObject) {
    Stanowisko s;
    auto pierwsze = wydaj(s.ustawienia(1));
    ASSERT_TRUE(pierwsze.ok()) << pierwsze.blad;
    auto przed = pliki(s.magazyn);
    auto drugie = wydaj(s.ustawienia(2));
    ASSERT_TRUE(drugie.ok()) << drugie.blad;
    EXPECT_EQ(drugie.noweObiekty, 0);
    EXPECT_EQ(drugie.noweBajty, 0);
    EXPECT_EQ(drugie.poprzedniNumer, 1);
    // The history copy of release 2 is the one new path. The descriptor is replaced under its old
    // name, so it does not change the set.
    przed.insert("historia/wydanie-2.txt");
    EXPECT_EQ(pliki(s.magazyn), przed);
    // The release number stands in the descriptor and not in the manifest, so an unchanged folder
    // gives the same manifest digest under a new number.
    EXPECT_EQ(drugie.wydanie.spis, pierwsze.wydanie.spis);
    EXPECT_EQ(czytajWydanie(*s.obiekt("wydanie-mac.txt"), s.klucz->publiczny())->numer, 2);
}

// The same folder again over a damaged manifest: it is written again, with the same bytes.
TEST(WydawcaTest, ADamagedManifestIsWrittenAgain) {
    Stanowisko s;
    auto pierwsze = wydaj(s.ustawienia(1));
    ASSERT_TRUE(pierwsze.ok()) << pierwsze.blad;
    // The path assumes the manifest was packed; were it stored plain, the ASSERT on `dobry` would
    // stop the test here.
    const std::string sciezka = "spis/" + pierwsze.wydanie.spis + ".z";
    const auto dobry = s.obiekt(sciezka);
    ASSERT_TRUE(dobry);
    std::string zly = *dobry;
    // Flips four bits of one byte and leaves the length alone, so comparing sizes cannot reveal
    // the damage; the content has to be checked.
    zly[zly.size() / 2] ^= 0x55;
    zapiszPlik(s.magazyn + "/" + sciezka, zly);

    auto drugie = wydaj(s.ustawienia(2));
    ASSERT_TRUE(drugie.ok()) << drugie.blad;
    // The rewritten manifest counts both as a new object and as a damaged one. All the others are
    // found sound and add nothing.
    EXPECT_EQ(drugie.noweObiekty, 1);
    EXPECT_EQ(drugie.uszkodzone, 1);
    EXPECT_EQ(drugie.wydanie.spis, pierwsze.wydanie.spis);
    EXPECT_EQ(drugie.wydanie.spisSpakowany, pierwsze.wydanie.spisSpakowany);
    EXPECT_EQ(s.obiekt(sciezka), dobry);
}

TEST(WydawcaTest, TheReleaseDoesNotDependOnTheThreads) {
    Stanowisko s;
    auto u = s.ustawienia(1);
    u.watki = 1;
    auto jeden = wydaj(u);
    u.watki = 9;
    // A second, empty store lets both runs use number 1. In the first store the second run would
    // be refused, as its number would not be higher.
    u.magazyn = s.f / "magazyn9";
    auto dziewiec = wydaj(u);
    ASSERT_TRUE(jeden.ok() && dziewiec.ok()) << jeden.blad << dziewiec.blad;
    EXPECT_EQ(jeden.wydanie, dziewiec.wydanie);
    EXPECT_EQ(pliki(s.magazyn), pliki(s.f / "magazyn9"));
}

// A manifest longer than a reader accepts: refused from the walk, before any write, where the
// files alone tell; else once it is laid out, with every object this run stored removed again.
TEST(WydawcaTest, AManifestTooLongLeavesTheStoreAsItWas) {
    Stanowisko s;
    ASSERT_TRUE(wydaj(s.ustawienia(1)).ok());
    // This listing holds contents as well as paths, so the comparisons below also catch a file
    // changed in place.
    const auto przed = testy::plikiFolderu(s.magazyn);

    auto u = s.ustawienia(2);
    u.limitSpisu = 200;
    auto w = wydaj(u);
    ASSERT_FALSE(w.ok());
    // "at least" marks the early refusal, made from a lower bound before the files are cut. The
    // later refusal knows the exact length and leaves those words out, which is how the two are
    // told apart below.
    EXPECT_NE(w.blad.find("the manifest would have at least"), std::string::npos) << w.blad;
    EXPECT_EQ(testy::plikiFolderu(s.magazyn), przed);

    // One large new file: its line and a chunk line for every 4 MiB fit; its real cut does not.
    zapiszPlik(s.gra + "/dane/nowy.pak", testy::losowe(24 << 20, 7));
    // The limit has to lie between two lengths: the estimate, which counts 24 / 4 = 6 chunk lines
    // for the new file, and the real manifest, whose smaller chunks need more lines. Changing the
    // files of the setup or the chunk sizes can move either bound past it.
    u.limitSpisu = 2200;
    w = wydaj(u);
    ASSERT_FALSE(w.ok());
    EXPECT_NE(w.blad.find("the manifest would have "), std::string::npos) << w.blad;
    EXPECT_EQ(w.blad.find("at least"), std::string::npos) << w.blad;
    EXPECT_NE(w.blad.find("objects this run stored were removed again"), std::string::npos)
        << w.blad;
    auto po = testy::plikiFolderu(s.magazyn);
    // This run got as far as storing objects and so took the lock. The lock file is left out on
    // both sides; everything else must match byte for byte.
    po.erase("historia/.blokada");
    auto bylo = przed;
    bylo.erase("historia/.blokada");
    EXPECT_EQ(po, bylo);
}

TEST(WydawcaTest, AnInsertionInALargeFileAddsOnlyAFewChunks) {
    Stanowisko s;
    std::string gra = s.f / "duza";
    ::mkdir(gra.c_str(), 0755);
    std::string dane = testy::losowe(100 << 20, 42);
    zapiszPlik(gra + "/swiat.pak", dane);
    auto u = s.ustawienia(1);
    u.gra = gra;
    u.poziom = 1;
    auto pierwsze = wydaj(u);
    ASSERT_TRUE(pierwsze.ok()) << pierwsze.blad;
    auto przed = pliki(s.magazyn + "/k");

    // One byte in the middle shifts the 50 MiB after it. Cuts at fixed offsets would change every
    // later chunk; cuts chosen by content fall back into step soon after the insertion.
    dane.insert(dane.size() / 2, 1, '#');
    zapiszPlik(gra + "/swiat.pak", dane);
    u.numer = 2;
    auto drugie = wydaj(u);
    ASSERT_TRUE(drugie.ok()) << drugie.blad;
    auto po = pliki(s.magazyn + "/k");
    // Publishing leaves the older chunks in the store, so the growth in file count is the number
    // of new chunks.
    std::size_t nowe = po.size() - przed.size();
    EXPECT_GE(nowe, 1u);
    EXPECT_LE(nowe, 3u);
    // The new manifest and the new chunks are all this run wrote.
    EXPECT_EQ(drugie.noweObiekty, static_cast<std::int64_t>(nowe) + 1);
    // Gives the bound of 3 its meaning: with more than 60 chunks, cutting the second half anew
    // would add about 30.
    EXPECT_GT(pierwsze.kawalki, 60);
}

// Thousands of small files, many with the same bytes: the manifest reads back whole and is the
// text the project's writer makes of it, and each distinct chunk is stored once.
TEST(WydawcaTest, AGameOfManySmallFilesPublishesEveryFileOnce) {
    Stanowisko s;
    std::string gra = s.f / "male";
    // File i holds "plik " and i % 700, so the 5000 files have 700 different contents, spread over
    // 50 folders of 100 files each.
    constexpr int plikow = 5000, roznych = 700;
    for (int i = 0; i < plikow; ++i) {
        ASSERT_TRUE(testy::polozPlik(gra + "/f" + std::to_string(i % 50) + "/p" + std::to_string(i),
                                     "plik " + std::to_string(i % roznych)));
    }
    auto u = s.ustawienia(1);
    u.gra = gra;
    auto w = wydaj(u);
    ASSERT_TRUE(w.ok()) << w.blad;
    EXPECT_EQ(w.pliki, plikow);
    // Each file is a few bytes long and makes exactly one chunk line, repeated contents included.
    // The distinct objects are 700 chunks + 2 = 702.
    EXPECT_EQ(w.kawalki, plikow);
    EXPECT_EQ(w.obiekty, roznych + 2);  // and the start program and the manifest
    EXPECT_EQ(w.noweObiekty, w.obiekty);

    auto surowe = s.obiekt("spis/" + w.wydanie.spis + (w.wydanie.spisSpakowany > 0 ? ".z" : ""));
    ASSERT_TRUE(surowe);
    auto tekst = w.wydanie.spisSpakowany > 0 ? rozpakuj(*surowe, w.wydanie.spisIle) : surowe;
    ASSERT_TRUE(tekst);
    auto spis = czytajSpis(*tekst);
    ASSERT_TRUE(spis);
    // Parsing and writing again must give the identical text, so the published manifest has the
    // very order and form the project's writer produces.
    EXPECT_EQ(tekstSpisu(*spis), *tekst);
    ASSERT_EQ(spis->size(), static_cast<std::size_t>(plikow));
    for (const auto& [sciezka, p] : *spis) {
        std::string tresc = czytajPlik(gra + "/" + sciezka);
        EXPECT_EQ(p.sha, skrotDanych(std::string_view(tresc))) << sciezka;
        EXPECT_EQ(s.plik(p), tresc) << sciezka;
    }
}

// Runs `przygotuj` on a fresh setup, then publishes with `zmien` applied to the settings.
struct ZlePrzypadek {
    // Printed with a failed check, since all cases run through the same loop.
    const char* nazwa;
    std::function<void(Stanowisko&, UstawieniaWydania&)> przygotuj;
    std::string oczekiwane;  // a part of the error text
};

TEST(WydawcaTest, RefusesBadInputBeforeWritingAnything) {
    // With the 5 bytes of "dane/" in front, the path is 201 bytes long, one over the limit of 200.
    const std::string dlugaNazwa(201 - 5, 'n');
    ZlePrzypadek przypadki[] = {
        {"space",
         [](Stanowisko& s, UstawieniaWydania&) { zapiszPlik(s.gra + "/dane/moja mapa.bin", "m"); },
         "\"dane/moja mapa.bin\": paths are 1 to 200 bytes"},
        {"non-ASCII",
         [](Stanowisko& s, UstawieniaWydania&) {
             // The literal is split after \xbc because a hex escape takes in every hex digit that
             // follows; the "aba" of the name would otherwise become part of it.
             zapiszPlik(s.gra +
                            "/dane/\xc5\xbc"
                            "aba.txt",
                        "z");
         },
         "dane/\xc5\xbc"
         "aba.txt"},
        {"backslash", [](Stanowisko& s, UstawieniaWydania&) { zapiszPlik(s.gra + "/a\\b", "z"); },
         "\"a\\b\": paths are"},
        {"too long",
         [&](Stanowisko& s, UstawieniaWydania&) { zapiszPlik(s.gra + "/dane/" + dlugaNazwa, "z"); },
         "cannot be published"},
        {"symbolic link",
         [](Stanowisko& s, UstawieniaWydania&) {
             ::symlink("mapa.bin", (s.gra + "/dane/link").c_str());
         },
         "\"dane/link\": is a symbolic link"},
        {"pipe",
         [](Stanowisko& s, UstawieniaWydania&) { ::mkfifo((s.gra + "/dane/rura").c_str(), 0644); },
         "\"dane/rura\": is a named pipe"},
        {"missing key", [](Stanowisko& s, UstawieniaWydania& u) { u.klucz = s.f / "brak.pem"; },
         "brak.pem: cannot open the key"},
        {"wrong kind of key",
         [](Stanowisko& s, UstawieniaWydania& u) {
             // Needs the openssl command. If it fails, no key file appears, the error is a
             // different one and the case fails on its expected text instead of passing unnoticed.
             u.klucz = s.f / "rsa.pem";
             std::system(("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " +
                          u.klucz + " 2>/dev/null")
                             .c_str());
         },
         "rsa.pem: the key is not a P-256"},
        {"empty game folder",
         [](Stanowisko& s, UstawieniaWydania& u) { u.gra = s.gra + "/pusty-folder"; },
         "pusty-folder: the game folder holds no file"},
        {"missing game folder", [](Stanowisko& s, UstawieniaWydania& u) { u.gra = s.f / "nie-ma"; },
         "nie-ma: No such file"},
        {"missing program", [](Stanowisko& s, UstawieniaWydania& u) { u.program = s.f / "brak"; },
         "brak: cannot open"},
        {"program over the reader's limit",
         [](Stanowisko& s, UstawieniaWydania&) {
             // Extends the file with zero bytes to 64 MiB, exactly one byte more than the limit in
             // the expected message.
             std::filesystem::resize_file(s.program, 67108864);
         },
         "67108864 bytes, more than the 67108863 allowed"},
        {"empty program", [](Stanowisko& s, UstawieniaWydania&) { zapiszPlik(s.program, ""); },
         "the start program is empty"},
        {"number 0", [](Stanowisko&, UstawieniaWydania& u) { u.numer = 0; }, "at least 1"},
        {"level 0", [](Stanowisko&, UstawieniaWydania& u) { u.poziom = 0; }, "zstd level"},
        {"address without /",
         [](Stanowisko&, UstawieniaWydania& u) { u.adresy = {"https://a.pl/x"}; }, "must end with"},
        {"address with a space",
         [](Stanowisko&, UstawieniaWydania& u) { u.adresy = {"https://a.pl/a b/"}; },
         "white space"},
        {"address of another scheme",
         [](Stanowisko&, UstawieniaWydania& u) { u.adresy = {"ftp://a.pl/"}; }, "https://"},
        {"store inside the game",
         [](Stanowisko& s, UstawieniaWydania& u) { u.magazyn = s.gra + "/sklep"; },
         "must not lie inside the game folder"},
    };
    // Every case gets a fresh setup, so the one thing `przygotuj` spoils is the only reason for
    // refusal. It runs after the settings are made and can override them.
    for (const auto& p : przypadki) {
        Stanowisko s;
        auto u = s.ustawienia(1);
        p.przygotuj(s, u);
        auto w = wydaj(u);
        EXPECT_FALSE(w.ok()) << p.nazwa;
        // Failing is not enough: the text shows that the intended check refused the input and not
        // another one that came earlier.
        EXPECT_NE(w.blad.find(p.oczekiwane), std::string::npos) << p.nazwa << ": " << w.blad;
        // The setup does not create the store folder, so its absence proves that nothing was
        // written. `u.magazyn` is used because a case may have moved the store.
        EXPECT_FALSE(fs::exists(u.magazyn)) << p.nazwa;
    }
}

TEST(WydawcaTest, TheNumberMustRiseUnlessForced) {
    Stanowisko s;
    ASSERT_TRUE(wydaj(s.ustawienia(5)).ok());
    auto przed = pliki(s.magazyn);
    // One number below the current one and one equal to it: the new number must be strictly
    // higher.
    for (std::int64_t n : {4, 5}) {
        auto w = wydaj(s.ustawienia(n));
        EXPECT_FALSE(w.ok()) << n;
        EXPECT_NE(w.blad.find("already publishes release 5"), std::string::npos) << w.blad;
        EXPECT_NE(w.blad.find("wydanie-mac.txt"), std::string::npos) << w.blad;
    }
    EXPECT_EQ(pliki(s.magazyn), przed);
    EXPECT_EQ(czytajWydanie(*s.obiekt("wydanie-mac.txt"), s.klucz->publiczny())->numer, 5);

    auto u = s.ustawienia(3);
    u.wymusNumer = true;
    auto w = wydaj(u);
    ASSERT_TRUE(w.ok()) << w.blad;
    // Forcing skips the refusal but still reports the number that was replaced, here 5, although
    // the store announces 3 from now on.
    EXPECT_EQ(w.poprzedniNumer, 5);
    EXPECT_EQ(czytajWydanie(*s.obiekt("wydanie-mac.txt"), s.klucz->publiczny())->numer, 3);

    // A store announced with another key is not taken over by mistake.
    ASSERT_TRUE(KluczPodpisu::utworz(s.f / "inny.pem"));
    // 9 is above the current 3 and within the allowed jump, so the number raises no objection and
    // the key alone decides.
    u = s.ustawienia(9);
    u.klucz = s.f / "inny.pem";
    w = wydaj(u);
    EXPECT_FALSE(w.ok());
    EXPECT_NE(w.blad.find("not a release signed with"), std::string::npos) << w.blad;
    EXPECT_NE(w.blad.find("--wymus-klucz"), std::string::npos) << w.blad;
    // Forcing the number does not force the key.
    u.wymusNumer = true;
    EXPECT_FALSE(wydaj(u).ok());
    // Reset so that the last run shows the key override is sufficient by itself when the number
    // rises.
    u.wymusNumer = false;
    u.wymusKlucz = true;
    EXPECT_TRUE(wydaj(u).ok());
}

// Makes a run fail while storing chunks, after the checks of the input have passed, and expects
// the descriptor to be unchanged.
TEST(WydawcaTest, AFailedRunLeavesThePublishedReleaseInPlace) {
    Stanowisko s;
    ASSERT_TRUE(wydaj(s.ustawienia(1)).ok());
    std::string przed = *s.obiekt("wydanie-mac.txt");
    // A new file whose chunk folder cannot be made: a plain file stands where it belongs.
    for (int i = 0;; ++i) {
        std::string tresc = "nowy plik " + std::to_string(i);
        // A chunk lies in a folder named by the first two characters of its digest. The file is
        // short enough to be one chunk, so the digest of its whole content tells the folder in
        // advance.
        std::string folder = s.magazyn + "/k/" + skrotDanych(std::string_view(tresc)).substr(0, 2);
        // A folder already used by release 1 cannot be replaced by a plain file, so other contents
        // are tried until the digest points to an unused one.
        if (fs::exists(folder)) continue;
        zapiszPlik(folder, "zawadza");
        zapiszPlik(s.gra + "/nowy.txt", tresc);
        break;
    }
    auto w = wydaj(s.ustawienia(2));
    EXPECT_FALSE(w.ok());
    EXPECT_NE(w.blad.find("is not a folder"), std::string::npos) << w.blad;
    EXPECT_EQ(*s.obiekt("wydanie-mac.txt"), przed);
}

}  // namespace
}  // namespace zimbrel
