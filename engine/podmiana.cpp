#include "engine/podmiana.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <set>

#include "engine/bez_dowiazan.h"
#include "engine/planowanie.h"
#include "engine/uklad_kopii.h"
#include "shared/blad.h"
#include "shared/deskryptor.h"
#include "shared/log.h"
#include "shared/plik.h"
#include "shared/rownolegle.h"

namespace zimbrel {
namespace {

// Paths moved one after another by one thread: consecutive paths mostly share a folder.
constexpr std::size_t plikowNaBlok = 256;

bool wlasnaNazwa(const Odbudowa& o, const std::string& nazwa) {
    return wlasnaNazwa(o.stary, o.mapa, nazwa);
}

// True when `sciezka` (relative) is a folder, asked of its parent reached through `ostatni`
// without following a link.
bool jestFolderem(const Odbudowa& o, const std::string& sciezka, OstatniFolder& ostatni) {
    int nad = ostatni.otworz(o.gra, folderNadrzedny(sciezka), false);
    struct stat s {};
    return nad >= 0 && ::fstatat(nad, nazwaPliku(sciezka).c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(s.st_mode);
}

// Walks the folder open at `fd`, the relative path `sciezka`, never through a link: the entries
// that the target drops or that are the rebuild's own go to `doUsuniecia` (not walked into),
// the other folders to `foldery`, each walked in turn.
void zbierzDoZwolnienia(const Odbudowa& o, int fd, const std::string& sciezka,
                        std::vector<std::string>& doUsuniecia, std::vector<std::string>& foldery) {
    for (const std::string& n : nazwyWFolderze(fd)) {
        std::string nazwa = sciezka + "/" + n;
        bool upuszczony = o.stary.contains(nazwa) && !o.mapa.contains(nazwa);
        if (upuszczony || wlasnaNazwa(o, nazwa)) {
            doUsuniecia.push_back(std::move(nazwa));
            continue;
        }
        Deskryptor pod(::openat(fd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!pod.otwarty()) continue;  // a file, a link, or gone
        foldery.push_back(nazwa);
        zbierzDoZwolnienia(o, pod.fd(), nazwa, doUsuniecia, foldery);
    }
}

// Removes the empty folder `sciezka` (relative), reached without following a link.
void usunPustyFolder(const Odbudowa& o, const std::string& sciezka) {
    Deskryptor nad = otworzFolder(o.gra, folderNadrzedny(sciezka), false);
    if (nad.otwarty()) ::unlinkat(nad.fd(), nazwaPliku(sciezka).c_str(), AT_REMOVEDIR);
}

// Clears the folder `sciezka` of the installed release that the target turns into a file:
// removes the files below it that the target drops and the rebuild's own leftovers, then the
// folders they leave empty. Anything else keeps it, as does a folder that holds neither. Every
// step goes through folder descriptors, never through a link.
void zwolnijFolder(const Odbudowa& o, const std::string& sciezka) {
    Deskryptor folder = otworzFolder(o.gra, sciezka, false);
    if (!folder.otwarty()) return;
    std::vector<std::string> doUsuniecia, foldery;
    zbierzDoZwolnienia(o, folder.fd(), sciezka, doUsuniecia, foldery);
    folder.zamknij();
    // Installed files below it may be gone already (a run killed while clearing it).
    if (doUsuniecia.empty() && !folderSpisu(o.stary, sciezka)) return;
    for (const auto& nazwa : doUsuniecia) {
        Deskryptor nad = otworzFolder(o.gra, folderNadrzedny(nazwa), false);
        if (nad.otwarty()) usunWpis(nad.fd(), nazwaPliku(nazwa));
    }
    std::sort(foldery.begin(), foldery.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const auto& f : foldery) usunPustyFolder(o, f);
    usunPustyFolder(o, sciezka);
}

// Moves `z` (relative) over `na` in the same folder, reaching that folder through `folder`
// without following a link. A failure is a podmiana of `na` with the folder's or the rename's
// errno.
Wynik<void> przesun(const std::string& gra, const std::string& z, const std::string& na,
                    OstatniFolder& folder) {
    int nad = folder.otworz(gra, folderNadrzedny(na), false);
    if (nad >= 0 && ::renameat(nad, nazwaPliku(z).c_str(), nad, nazwaPliku(na).c_str()) == 0)
        return {};
    return Blad{Czynnosc::podmiana, errno != 0 ? errno : EIO, na};
}

}  // namespace

Stan podmien(const Odbudowa& o, const std::vector<std::string>& zajete) {
    if (o.graDziala && o.graDziala()) return Stan::graDziala;
    ::unlink((o.gra + ".stan").c_str());
    // A dropped file gives way to its stand-in folder, which then holds the copies at their
    // usual names.
    for (const auto& zajety : zajete) {
        OstatniFolder tutaj;  // each move changes the folders below it: none is kept for the next
        int nad = tutaj.otworz(o.gra, folderNadrzedny(zajety), false);
        if (nad >= 0) ::unlinkat(nad, nazwaPliku(zajety).c_str(), 0);
        if (auto w = przesun(o.gra, zajety + ".nowy", zajety, tutaj); !w) {
            loguj(tekstBledu(w.blad()));
            return Stan::bladPlikow;
        }
    }
    const auto& sciezki = o.doPobrania;
    // The lowest index whose move failed, and its failure.
    std::mutex zamek;
    std::size_t zlyIndeks = sciezki.size();
    std::optional<Blad> zly;
    std::atomic<std::size_t> pierwszyZly{sciezki.size()};
    const auto przesunBlok = [&](std::size_t blok) {
        OstatniFolder ostatni;
        const std::size_t koniec = std::min(sciezki.size(), (blok + 1) * plikowNaBlok);
        for (std::size_t i = blok * plikowNaBlok; i < koniec && i < pierwszyZly.load(); ++i) {
            // A folder of the installed release where the file goes makes the move fail: it is
            // cleared, and the move tried again.
            const std::string sciezka(sciezki[i]);
            auto w = przesun(o.gra, sciezka + ".nowy", sciezka, ostatni);
            if (!w && jestFolderem(o, sciezka, ostatni)) {
                ostatni.zapomnij();
                zwolnijFolder(o, sciezka);
                w = przesun(o.gra, sciezka + ".nowy", sciezka, ostatni);
            }
            if (!w) {
                std::size_t byl = pierwszyZly.load();
                while (i < byl && !pierwszyZly.compare_exchange_weak(byl, i)) {
                }
                std::lock_guard z(zamek);
                if (i < zlyIndeks) {
                    zlyIndeks = i;
                    zly = w.blad();
                }
            }
        }
    };
    rownolegle((sciezki.size() + plikowNaBlok - 1) / plikowNaBlok, przesunBlok, kWatkowPlikow);
    if (zly) {
        loguj(tekstBledu(*zly));
        return Stan::bladPlikow;
    }
    return Stan::gotowe;
}

namespace {

// The files of the target as they now lie in the game folder (device and inode), so that a
// dropped path naming one of them (a case-only rename on a case-insensitive volume) keeps it.
std::set<std::pair<dev_t, ino_t>> plikiCelu(const Odbudowa& o) {
    std::set<std::pair<dev_t, ino_t>> pliki;
    OstatniFolder ostatni;
    for (const auto& [sciezka, plik] : o.mapa) {
        int nad = ostatni.otworz(o.gra, folderNadrzedny(sciezka), false);
        struct stat s {};
        if (nad >= 0 && ::fstatat(nad, nazwaPliku(sciezka).c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0) {
            pliki.emplace(s.st_dev, s.st_ino);
        }
    }
    return pliki;
}

}  // namespace

void usunUpuszczone(const Odbudowa& o) {
    std::optional<std::set<std::pair<dev_t, ino_t>>> cel;
    OstatniFolder ostatni;
    for (const auto& [sciezka, plik] : o.stary) {
        if (o.mapa.contains(sciezka)) continue;
        if (!cel) cel = plikiCelu(o);
        int nad = ostatni.otworz(o.gra, folderNadrzedny(sciezka), false);
        if (nad < 0) continue;
        std::string nazwa = nazwaPliku(sciezka);
        struct stat s {};
        bool jest = ::fstatat(nad, nazwa.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0;
        if (jest && !S_ISDIR(s.st_mode) && !cel->contains({s.st_dev, s.st_ino})) {
            ::unlinkat(nad, nazwa.c_str(), 0);
        }
        usunWpis(nad, nazwa + ".nowy");
    }
}

}  // namespace zimbrel
