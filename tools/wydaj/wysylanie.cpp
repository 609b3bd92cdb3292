/*
 * Copies a store folder to a destination in three parts, with the descriptor last. wyslijMagazyn
 * judges the destination by the form of its address, has kolejnoscWysylania list the store,
 * refuses a store without a descriptor, and then takes one of three routes. The folder and HTTP
 * routes share wyslijPliki and differ in the callables that ask for a length and write a file. The
 * rsync route hands the store folder to rsync and lets it choose what to send. On each route the
 * first failure ends the run, so a later part never starts after a broken one.
 */
#include "tools/wydaj/wysylanie.h"

#include <algorithm>
#include <filesystem>

#include "platform/polecenie.h"
#include "release/uklad_magazynu.h"
#include "shared/plik.h"
#include "tools/wydaj/historia.h"
#include "tools/wydaj/klient_put.h"
#include "tools/wydaj/magazyn.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;

// Sends each of `pliki` of the store `magazyn` with `wyslij(sciezka, dane)` unless `rozmiar`
// gives its length already, counting into `wynik`; the message of the first failure.
template <class Rozmiar, class Wyslij>
WynikKroku<> wyslijPliki(const std::string& magazyn, const std::vector<std::string>& pliki,
                         Rozmiar&& rozmiar, Wyslij&& wyslij, WynikWysylania& wynik) {
    for (const auto& p : pliki) {
        std::error_code e;
        const auto ile = static_cast<std::int64_t>(fs::file_size(magazyn + "/" + p, e));
        if (e) return Porazka{magazyn + "/" + p + ": " + e.message()};
        // An empty answer is no failure here: the file is sent, just as when the lengths differ.
        // With 120 bytes in the store and 80 at the destination, the whole file goes again.
        if (auto jest = rozmiar(p); jest && *jest == ile) {
            ++wynik.pominiete;
            continue;
        }
        auto dane = czytajCalyPlik(magazyn + "/" + p);
        if (!dane) return porazka(dane.blad());
        if (auto w = wyslij(p, *dane); !w) return w;
        // Counted only after a successful send, so after a failure `wynik` still tells how much
        // went through before it.
        ++wynik.wyslane;
        wynik.bajty += ile;
    }
    return {};
}

// The three parts in order into a local folder, each flushed before the next.
WynikKroku<> doFolderu(const std::string& magazyn, const KolejnoscWysylania& k,
                       const std::string& cel, WynikWysylania& wynik) {
    Magazyn m(cel);
    auto rozmiar = [&m](const std::string& p) { return m.rozmiar(p); };
    auto zapisz = [&m](const std::string& p, const std::string& d) { return m.zapisz(p, d); };
    // The descriptor becomes a list of one so that it takes the same path as the other parts.
    std::vector<std::string> opis;
    if (k.opis) opis.emplace_back(plikWydania);
    // The element type is spelled out because `k` is const and `opis` is not: the pointers differ
    // in type and deduction would fail.
    for (const std::vector<std::string>* czesc :
         std::initializer_list<const std::vector<std::string>*>{&k.obiekty, &k.historia, &opis}) {
        if (auto w = wyslijPliki(magazyn, *czesc, rozmiar, zapisz, wynik); !w) return w;
        // Must succeed before the next part begins; otherwise the descriptor could be on disk
        // while entries of the objects it names are not.
        if (auto u = m.utrwalFoldery(); !u) return u;
    }
    return {};
}

// The three parts in order to an origin that accepts PUT.
WynikKroku<> doSerwera(const std::string& magazyn, const KolejnoscWysylania& k,
                       const UstawieniaWysylania& u, WynikWysylania& wynik) {
    // One client serves all three parts, both for asking lengths and for sending.
    KlientPut klient(u.cel, u.plikCA);
    auto rozmiar = [&klient](const std::string& p) { return klient.rozmiar(p); };
    auto wyslij = [&klient](const std::string& p, const std::string& d) {
        return klient.wyslij(p, d);
    };
    std::vector<std::string> opis;
    if (k.opis) opis.emplace_back(plikWydania);
    for (const std::vector<std::string>* czesc :
         std::initializer_list<const std::vector<std::string>*>{&k.obiekty, &k.historia, &opis}) {
        if (auto w = wyslijPliki(magazyn, *czesc, rozmiar, wyslij, wynik); !w) return w;
    }
    return {};
}

// rsync in three passes: the objects, the history without its lock, the descriptor. rsync sends
// each file under a temporary name and renames it, and skips what the other side holds already.
WynikKroku<> doRsync(const std::string& magazyn, const std::string& cel) {
    std::string zrodlo = magazyn;
    // With a trailing slash rsync copies the contents of the folder, not the folder itself, so the
    // patterns anchored at "/" below match from the store's root.
    if (zrodlo.empty() || zrodlo.back() != '/') zrodlo += "/";
    std::string dokad = cel;
    // `cel` is not empty here: rodzajCelu answers rsync only for text that holds a colon.
    if (dokad.back() != '/') dokad += "/";
    // In rsync the first matching rule decides, so "--exclude=*" has to come last. "/historia/" is
    // included by itself because rsync would otherwise not enter the folder; the lock matches no
    // include and falls to the exclude.
    const std::vector<std::vector<std::string>> przebiegi = {
        {"--include=/k/***", "--include=/spis/***", "--exclude=*"},
        {"--include=/historia/", "--include=/historia/wydanie-*.txt",
         "--include=/historia/klucz-publiczny.txt", "--exclude=*"},
        {"--include=/" + std::string(plikWydania), "--exclude=*"},
    };
    for (const auto& filtry : przebiegi) {
        // -t keeps modification times, which rsync compares along with sizes to skip unchanged
        // files on the next run.
        std::vector<std::string> polecenie = {"rsync", "-rt", "--chmod=D755,F644"};
        polecenie.insert(polecenie.end(), filtry.begin(), filtry.end());
        polecenie.push_back(zrodlo);
        polecenie.push_back(dokad);
        auto kod = platforma::uruchomPolecenie(polecenie);
        if (!kod) return Porazka{"rsync: cannot start: " + opisBledu(kod.blad())};
        // Stopping here keeps the descriptor's pass from running after a failed pass of objects.
        if (*kod != 0)
            return Porazka{"rsync to " + cel + " ended with status " + std::to_string(*kod)};
    }
    return {};
}

}  // namespace

WynikKroku<KolejnoscWysylania> kolejnoscWysylania(const std::string& magazyn) {
    KolejnoscWysylania k;
    std::error_code e;
    // The error code replaces exceptions: if the folder cannot be opened, the loop does not run
    // and the check after it reports the reason.
    for (fs::recursive_directory_iterator it(magazyn, e), koniec; !e && it != koniec;
         it.increment(e)) {
        if (!it->is_regular_file(e)) continue;
        const std::string p = fs::relative(it->path(), magazyn, e).generic_string();
        // The slash is part of the prefix, so a file "klucz" in the root is not taken for an
        // object. Files that match no branch are left out.
        if (p.starts_with("k/") || p.starts_with("spis/")) {
            k.obiekty.push_back(p);
        } else if (p.starts_with(std::string(folderHistorii) + "/") && p != plikBlokadyMagazynu) {
            k.historia.push_back(p);
        } else if (p == plikWydania) {
            k.opis = true;
        }
    }
    if (e) return Porazka{magazyn + ": cannot read the store: " + e.message()};
    // Directory iteration has no set order. The sort is by characters, so "wydanie-10.txt" comes
    // before "wydanie-2.txt".
    std::sort(k.obiekty.begin(), k.obiekty.end());
    std::sort(k.historia.begin(), k.historia.end());
    return k;
}

RodzajCelu rodzajCelu(const std::string& cel) {
    if (cel.starts_with("https://") || cel.starts_with("http://")) return RodzajCelu::http;
    if (cel.starts_with("rsync://")) return RodzajCelu::rsync;
    // rsync's own rule: a colon before the first slash names a host.
    const auto dwukropek = cel.find(':');
    // "/mnt/a:b" has its slash at 0 and its colon at 6, so it is a folder. "host:dir" has no
    // slash; find then gives npos, which is above any position, so it is rsync.
    if (dwukropek != std::string::npos && dwukropek < cel.find('/')) return RodzajCelu::rsync;
    return RodzajCelu::folder;
}

WynikWysylania wyslijMagazyn(const UstawieniaWysylania& u) {
    WynikWysylania wynik;
    wynik.rodzaj = rodzajCelu(u.cel);
    auto kolejnosc = kolejnoscWysylania(u.magazyn);
    if (!kolejnosc) {
        wynik.blad = kolejnosc.blad();
        return wynik;
    }
    if (!kolejnosc->opis) {
        wynik.blad = u.magazyn + "/" + plikWydania + ": missing: the store announces no release";
        return wynik;
    }
    WynikKroku<> w;
    switch (wynik.rodzaj) {
        case RodzajCelu::folder:
            w = doFolderu(u.magazyn, *kolejnosc, u.cel, wynik);
            break;
        case RodzajCelu::http:
            // Checked before a client is made, so a refused address sends nothing.
            if (u.cel.back() != '/') {
                w = Porazka{"address \"" + u.cel + "\": must end with \"/\""};
            } else {
                w = doSerwera(u.magazyn, *kolejnosc, u, wynik);
            }
            break;
        case RodzajCelu::rsync:
            // `wynik` is not passed on, so its counters stay 0 on this route.
            w = doRsync(u.magazyn, u.cel);
            break;
    }
    if (!w) wynik.blad = w.blad();
    return wynik;
}

}  // namespace zimbrel
