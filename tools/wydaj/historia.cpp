/*
 * Names, lists and guards what a store's history folder holds. Descriptor names are built and
 * recognised with the same prefix and ending, so a listed number leads back to its file through
 * `sciezkaHistorii`. The lock file lies in that folder too, so locking makes the folder first.
 * Listing the numbers and reading the key take no lock themselves; a caller that needs a steady
 * view has to hold it already.
 */
#include "tools/wydaj/historia.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "release/wydanie.h"
#include "shared/hex.h"
#include "shared/zwalniacz.h"
#include "tools/wydaj/obiekt_magazynu.h"

namespace zimbrel {
namespace {

constexpr char przedrostek[] = "wydanie-";
constexpr char koncowka[] = ".txt";

// Makes the folder `sciezka` and its missing parents (0755). False with errno set on failure.
bool utworzFoldery(const std::string& sciezka) {
    struct stat st;
    // An existing file in the folder's place sets ENOTDIR by hand, since the successful `stat`
    // leaves no error for the caller to report.
    if (::stat(sciezka.c_str(), &st) == 0) return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
    auto u = sciezka.rfind('/');
    if (u != std::string::npos && u > 0 && !utworzFoldery(sciezka.substr(0, u))) return false;
    // EEXIST counts as success: another run may have made the folder since the `stat` above.
    return ::mkdir(sciezka.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

std::string sciezkaHistorii(std::int64_t numer) {
    return std::string(folderHistorii) + "/" + przedrostek + std::to_string(numer) + koncowka;
}

std::vector<std::int64_t> numeryHistorii(const std::string& magazyn) {
    std::vector<std::int64_t> numery;
    Uchwyt<DIR, closedir> d(::opendir((magazyn + "/" + folderHistorii).c_str()));
    if (!d) return numery;
    while (dirent* w = ::readdir(d.get())) {
        std::string_view n = w->d_name;
        // The ending holds no "-", so it cannot overlap the prefix, and the two cuts below stay
        // within the name.
        if (!n.starts_with(przedrostek) || !n.ends_with(koncowka)) continue;
        n.remove_prefix(sizeof przedrostek - 1);
        n.remove_suffix(sizeof koncowka - 1);
        // No number prints as "007" or as empty text, so "wydanie-007.txt" and "wydanie-.txt" both
        // fail the comparison below.
        std::int64_t numer = liczbaSlowa(n);
        // Only the name this tool writes: no sign, no leading zero.
        if (numer > 0 && std::to_string(numer) == n) numery.push_back(numer);
    }
    std::sort(numery.begin(), numery.end());
    return numery;
}

WynikKroku<platforma::Blokada> zablokujMagazyn(const std::string& magazyn,
                                               const CzekanieNaMagazyn& czekanie) {
    std::string folder = magazyn + "/" + folderHistorii;
    if (!utworzFoldery(folder)) return porazka(bladSystemu(Czynnosc::tworzenieFolderu, folder));
    std::string plik = magazyn + "/" + plikBlokadyMagazynu;
    const auto start = std::chrono::steady_clock::now();
    bool zaDlugo = false;
    std::optional<std::int32_t> kto;
    platforma::Czekanie c;
    c.poIlu = std::chrono::milliseconds(0);  // told at the first wait
    c.trwa = [&](std::optional<std::int32_t> wlasciciel) {
        kto = wlasciciel;
        if (czekanie.powiedz) czekanie.powiedz(wlasciciel);
    };
    c.stop = [&] {
        // Kept outside the callback to tell a wait that ran out from a lock that failed. Without a
        // limit it stays false.
        zaDlugo =
            czekanie.najdluzej && std::chrono::steady_clock::now() - start >= *czekanie.najdluzej;
        return zaDlugo;
    };
    auto b = platforma::Blokada::zajmij(plik, c);
    if (b) return std::move(*b);
    if (zaDlugo) {
        // `najdluzej` has a value here, as `zaDlugo` turns true only when a limit is set.
        return Porazka{plik + ": another run (" +
                       (kto ? "process " + std::to_string(*kto) : std::string("a process")) +
                       ") held the store's lock for all of " +
                       std::to_string(czekanie.najdluzej->count()) + " s; nothing was written"};
    }
    return Porazka{plik + ": cannot lock the store: " + std::strerror(errno)};
}

WynikKroku<KluczWydania> kluczHistorii(const std::string& magazyn) {
    auto tekst = czytajZMagazynu(magazyn, plikKluczaHistorii, 1024);
    if (!tekst) return Porazka{tekst.blad()};
    while (!tekst->empty() && (tekst->back() == '\n' || tekst->back() == '\r')) tekst->pop_back();
    // With the line end cut off, 128 characters are left to decode into 64 bytes.
    auto bajty = zHex(*tekst, 64);
    if (!bajty) return Porazka{std::string(plikKluczaHistorii) + ": not a public key"};
    KluczWydania k;
    std::copy(bajty->begin(), bajty->end(), k.begin());
    return k;
}

}  // namespace zimbrel
