// What the publishing tests share: seeded data, a small game folder, a key and a store.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "release/kawalek.h"
#include "release/spis.h"
#include "release/uklad_magazynu.h"
#include "shared/skrot.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/losowe.h"
#include "tests/wspolne/pliki.h"
#include "tools/wydaj/klucz.h"
#include "tools/wydaj/wydawca.h"

namespace zimbrel::testy {

// Text that packs well: numbered lines of words.
inline std::string tekstowe(std::size_t n) {
    std::string s;
    s.reserve(n + 64);
    char wiersz[64];
    for (int i = 0; s.size() < n; ++i)
        s.append(wiersz, static_cast<std::size_t>(
                             std::snprintf(wiersz, sizeof wiersz, "wiersz %d zimbrel gra\n", i)));
    s.resize(n);
    return s;
}

// A temporary folder with a key ("klucz.pem"), a start program ("program"), a game folder
// ("gra/") of a few kinds of files, and the path of a store ("magazyn", not yet made).
class Stanowisko {
  public:
    Stanowisko() {
        // The build's development key where there is one, so that the built start program trusts
        // what the fixture publishes; else a key of its own.
        const std::string deweloperski = ZIMBREL_KLUCZ_DEWELOPERSKI;
        if (!deweloperski.empty()) {
            std::filesystem::copy_file(deweloperski, f / "klucz.pem");
            klucz = KluczPodpisu::wczytaj(f / "klucz.pem").wartosc();
        } else {
            klucz = KluczPodpisu::utworz(f / "klucz.pem").wartosc();
        }
        gra = f / "gra";
        magazyn = f / "magazyn";
        program = f / "program";
        ::mkdir(gra.c_str(), 0755);
        ::mkdir((gra + "/ZimbrelGra.app").c_str(), 0755);
        ::mkdir((gra + "/ZimbrelGra.app/Contents").c_str(), 0755);
        ::mkdir((gra + "/ZimbrelGra.app/Contents/MacOS").c_str(), 0755);
        ::mkdir((gra + "/dane").c_str(), 0755);
        ::mkdir((gra + "/pusty-folder").c_str(), 0755);
        zapiszPlik(gra + "/ZimbrelGra.app/Contents/MacOS/zimbrel-gra", losowe(300000, 1));
        ::chmod((gra + "/ZimbrelGra.app/Contents/MacOS/zimbrel-gra").c_str(), 0755);
        std::string mapa = losowe(9 << 20, 2);
        zapiszPlik(gra + "/dane/mapa.bin", mapa);
        zapiszPlik(gra + "/dane/teksty_pl.txt", tekstowe(6 << 20));
        zapiszPlik(gra + "/dane/kopia.bin", mapa);
        zapiszPlik(gra + "/dane/pusty", "");
        zapiszPlik(gra + "/a+b@c-d_e.1", "x");
        zapiszPlik(program, losowe(200000, 3) + tekstowe(200000));
    }

    UstawieniaWydania ustawienia(std::int64_t numer) const {
        UstawieniaWydania u;
        u.klucz = f / "klucz.pem";
        u.gra = gra;
        u.program = program;
        u.numer = numer;
        u.magazyn = magazyn;
        u.poziom = 3;
        u.adresy = {"https://cdn.example.com/aktualizacje/", "https://zapas.example.com/a/"};
        return u;
    }

    // The content of a store's file, or nothing when it is missing.
    std::optional<std::string> obiekt(const std::string& sciezka) const {
        struct stat st;
        if (::stat((magazyn + "/" + sciezka).c_str(), &st) != 0) return std::nullopt;
        return czytajPlik(magazyn + "/" + sciezka);
    }

    // The plain bytes of a chunk as a client gets them from the store, or nothing.
    std::optional<std::string> kawalek(const Kawalek& k) const {
        auto dane = obiekt(sciezkaKawalka(k));
        if (!dane) return std::nullopt;
        if (k.spakowane > 0) {
            if (static_cast<std::int64_t>(dane->size()) != k.spakowane) return std::nullopt;
            dane = rozpakuj(*dane, k.ile);
        }
        if (!dane || static_cast<std::int64_t>(dane->size()) != k.ile ||
            skrotDanych(std::string_view(*dane)) != k.sha)
            return std::nullopt;
        return dane;
    }

    // A file rebuilt from its chunks in the store, or nothing when one is missing or damaged.
    std::optional<std::string> plik(const Plik& p) const {
        std::string wynik;
        for (const auto& k : p.kawalki) {
            auto d = kawalek(k);
            if (!d) return std::nullopt;
            wynik += *d;
        }
        return wynik;
    }

    FolderTymczasowy f;
    std::optional<KluczPodpisu> klucz;
    std::string gra, magazyn, program;
};

}  // namespace zimbrel::testy
