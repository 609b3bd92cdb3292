#include "engine/pobranie_spisu.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/kawalki.h"
#include "shared/deskryptor.h"
#include "shared/log.h"
#include "shared/skrot.h"

namespace zimbrel {
namespace {

// What streaming one answer gave.
enum class Strumien { dobry, uszkodzony, bezPliku };

// Unpacks (when packed) and checks the answer `dane` of `k`, each piece hashed, read by
// `czytnik` and appended to `plik`. bezPliku when `plik` could not take a piece.
Strumien przeczytaj(const std::string& dane, const Kawalek& k, CzytnikSpisu& czytnik,
                    ZapisWCalosci& plik) {
    SkrotStrumienia skrot;
    bool zapisany = true;
    auto kawalek = [&](std::string_view piece) {
        czytnik.dodaj(piece);
        zapisany = zapisany && plik.dopisz(piece);
        return skrot.dodaj(piece);
    };
    bool ok = k.spakowane > 0 ? rozpakujPoKawalku(dane, k.ile, kawalek)
                              : static_cast<std::int64_t>(dane.size()) == k.ile && kawalek(dane);
    if (!ok || !(k.sha == skrot.koniec())) return Strumien::uszkodzony;
    return zapisany ? Strumien::dobry : Strumien::bezPliku;
}

}  // namespace

Wynik<PobranySpis, BrakObiektu> pobierzSpis(Siec& siec, const std::string& sciezka,
                                            const Kawalek& k, std::int64_t przebiegi, int proby,
                                            const std::string& uszkodzenie,
                                            const std::string& gra) {
    if (k.sha.pusty()) return BrakObiektu::niePobrany;
    for (int proba = 0; proba < proby; ++proba) {
        std::int64_t skad = 0;
        // A damaged answer is logged and its address tried last.
        auto uszkodzony = [&] {
            if (!uszkodzenie.empty()) loguj(uszkodzenie);
            siec.uszkodzony(skad);
        };
        auto dane = siec.pobierz(sciezka, rozmiarPobrania(k), przebiegi, skad);
        if (!dane) return BrakObiektu::niePobrany;
        utworzFoldery(gra);
        auto plik = ZapisWCalosci::utworz(gra + ".spis");
        if (plik) {
            CzytnikSpisu czytnik;
            Strumien s = przeczytaj(*dane, k, czytnik, *plik);
            if (s == Strumien::dobry) {
                PobranySpis p;
                p.mapa = czytnik.koniec();
                p.plik = std::move(*plik);
                return p;
            }
            if (s == Strumien::uszkodzony) {
                uszkodzony();
                continue;
            }
        }
        // No room beside ".spis": the text is checked and held whole, as it always may be.
        auto czyste = sprawdzObiekt(std::move(*dane), k);
        if (!czyste) {
            uszkodzony();
            continue;
        }
        PobranySpis p;
        p.mapa = czytajSpis(*czyste);
        p.tekst = std::move(*czyste);
        return p;
    }
    return BrakObiektu::uszkodzony;
}

void usunPozostalosciZapisu(const std::string& gra, const Spis& spis, const std::string& oprocz) {
    Deskryptor fd(::open(gra.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.otwarty()) return;
    DIR* folder = ::fdopendir(::dup(fd.fd()));
    if (!folder) return;
    auto pozostalosc = [](std::string_view n) {
        if (n.size() != 12 || !(n.starts_with(".spis.") || n.starts_with(".stan."))) return false;
        for (char c : n.substr(6)) {
            bool znak = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (!znak) return false;
        }
        return true;
    };
    std::vector<std::string> doUsuniecia;
    while (dirent* w = ::readdir(folder)) {
        std::string_view n = w->d_name;
        if (pozostalosc(n) && !spis.contains(n) && gra + std::string(n) != oprocz)
            doUsuniecia.emplace_back(n);
    }
    ::closedir(folder);
    for (const auto& n : doUsuniecia) {
        struct stat st {};
        if (::fstatat(fd.fd(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(fd.fd(), n.c_str(), 0);
    }
}

}  // namespace zimbrel
