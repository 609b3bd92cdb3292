// Rebuild and commit: new copies beside the old files, verified, then moved into place.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <utility>

#include "engine/aktualizacja.h"
#include "engine/kawalki.h"
#include "engine/pula.h"
#include "shared/deskryptor.h"
#include "shared/log.h"
#include "shared/plik.h"
#include "shared/skrot.h"

namespace zimbrel {
namespace {

constexpr rlim_t najwiecejPlikow = 8192;

// Raises the soft limit on open descriptors towards 8192 (never above the hard limit, never
// lowering it); a failure is ignored.
void podniesLimitPlikow() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    rlim_t cel = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > najwiecejPlikow
                     ? najwiecejPlikow
                     : limit.rlim_max;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur >= cel) return;
    limit.rlim_cur = cel;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

// Descriptors kept free for everything but the rebuild files: the network's connections, the
// old file being reused, the log, and what the process holds besides.
constexpr rlim_t zapasDeskryptorow = 512;

// How many rebuild files may be open at once under the open-file limit: the limit less the
// reserve, at least 64.
std::size_t plikowNaCzesc() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return static_cast<std::size_t>(-1);
    }
    return static_cast<std::size_t>(std::max<rlim_t>(limit.rlim_cur, 64 + zapasDeskryptorow) -
                                    zapasDeskryptorow);
}

// Permission bits of a game file: executables of an application bundle get 0755.
mode_t trybPliku(const std::string& sciezka) {
    return sciezka.find(".app/Contents/MacOS/") != std::string::npos ? 0755 : 0644;
}

bool folder(const std::string& sciezka) {
    struct stat s {};
    return ::lstat(sciezka.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

// The first folder on the way to `sciezka` that the installed manifest `stary` has as a file
// and the target `mapa` drops; empty when there is none or it is a folder already. That file
// may go only when the new copies move into place, so until then the copies below it are built
// in a stand-in folder beside it.
std::string zajetyFolder(const std::string& gra, const std::string& sciezka, const Spis& stary,
                         const Spis& mapa) {
    for (auto i = sciezka.find('/'); i != std::string::npos; i = sciezka.find('/', i + 1)) {
        std::string nad = sciezka.substr(0, i);
        if (stary.contains(nad) && !mapa.contains(nad)) {
            return folder(gra + nad) ? std::string() : nad;
        }
    }
    return {};
}

// Where the new copy of `sciezka` is built: P + ".nowy", or inside the stand-in folder of the
// file `zajety` that stands where a folder must be.
std::string sciezkaKopii(const std::string& gra, const std::string& sciezka,
                         const std::string& zajety) {
    if (zajety.empty()) return gra + sciezka + ".nowy";
    return gra + zajety + ".nowy" + sciezka.substr(zajety.size()) + ".nowy";
}

// Clears the folder `gra` + `sciezka` of the installed release that the target turns into a
// file: removes the files below it that the target drops, then the folders they leave empty.
// Anything else keeps it, as does a folder that holds no installed file.
void zwolnijFolder(const std::string& gra, const std::string& sciezka, const Spis& stary,
                   const Spis& mapa) {
    bool zainstalowany = false;
    for (const auto& [p, plik] : stary) {
        if (p.starts_with(sciezka + "/") && !mapa.contains(p)) {
            ::unlink((gra + p).c_str());
            zainstalowany = true;
        }
    }
    if (!zainstalowany) return;
    std::vector<std::string> foldery;
    std::error_code e;
    for (auto it = std::filesystem::recursive_directory_iterator(gra + sciezka, e);
         !e && it != std::filesystem::end(it); it.increment(e)) {
        if (it->is_directory(e) && !it->is_symlink(e)) foldery.push_back(it->path().string());
    }
    std::sort(foldery.begin(), foldery.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const auto& f : foldery) ::rmdir(f.c_str());
    ::rmdir((gra + sciezka).c_str());
}

}  // namespace

Stan Aktualizacja::odbudujCzesc(const Spis& mapa, const Cel& cel,
                                const std::vector<std::string>& doPobrania, std::int64_t rozmiar,
                                std::vector<std::string>& zajete, Postep& postep) {
    postep.etap(2, rozmiar);
    std::vector<std::pair<std::string, Deskryptor>> otwarte;
    std::vector<std::string> kopie;  // each open file's path
    std::vector<Zadanie> kolejka;
    for (const auto& sciezka : doPobrania) {
        if (siec.stop()) return Stan::brakSieci;
        const Plik& plik = mapa.at(sciezka);
        std::string zajety = zajetyFolder(gra, sciezka, spis_, mapa);
        if (!zajety.empty() && std::find(zajete.begin(), zajete.end(), zajety) == zajete.end()) {
            zajete.push_back(zajety);
        }
        std::string nowy = sciezkaKopii(gra, sciezka, zajety);
        utworzFoldery(folderNadrzedny(nowy));
        Deskryptor plikNowy(::open(nowy.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
        if (!plikNowy.otwarty()) {
            loguj("nie można utworzyć " + sciezka + ", błąd " + std::to_string(errno));
            return Stan::bladPlikow;
        }
        int uchwyt = plikNowy.fd();
        otwarte.emplace_back(sciezka, std::move(plikNowy));
        kopie.push_back(nowy);
        struct stat s {};
        bool wMiejscu = ::fstat(uchwyt, &s) == 0 && s.st_size == plik.ile && plik.ile > 0;
        if (::ftruncate(uchwyt, static_cast<off_t>(plik.ile)) != 0) return Stan::bladPlikow;

        Deskryptor stary;
        MapaUzycia mapaStarego;
        auto wpis = spis_.find(sciezka);
        if (wpis != spis_.end() && wpis->second.kawalki.size() >= 2) {
            stary = Deskryptor(::open((gra + sciezka).c_str(), O_RDONLY | O_CLOEXEC));
            mapaStarego = mapaUzycia(wpis->second);
        }
        std::int64_t miejsce = 0;
        for (const auto& k : plik.kawalki) {
            przygotujKawalek(wMiejscu, uchwyt, miejsce, k, stary.fd(), mapaStarego, kolejka,
                             postep);
        }
    }

    if (!kolejka.empty()) {
        std::int64_t bajtow = 0;
        for (const auto& z : kolejka) bajtow += rozmiarPobrania(z.k);
        loguj("wydanie " + std::to_string(cel.numer) + ": plików " +
              std::to_string(doPobrania.size()) + ", kawałków " + std::to_string(kolejka.size()) +
              ", bajtów " + std::to_string(bajtow));
        postep.etap(1, bajtow);
        bool ok = pobierzKolejke(kolejka, siec, postep);
        if (siec.stop() || !ok) return Stan::brakSieci;
    }

    postep.etap(3, rozmiar);
    for (std::size_t i = 0; i < otwarte.size(); ++i) {
        const auto& [sciezka, plikNowy] = otwarte[i];
        const Plik& plik = mapa.at(sciezka);
        ::fsync(plikNowy.fd());
        if (skrotPliku(kopie[i], &siec) != plik.sha) {
            if (siec.stop()) return Stan::brakSieci;
            loguj("zły skrót " + sciezka);
            ::unlink(kopie[i].c_str());
            return Stan::bladPlikow;
        }
        ::fchmod(plikNowy.fd(), trybPliku(sciezka));
        postep.dodaj(plik.ile);
    }
    return Stan::gotowe;
}

Stan Aktualizacja::odbuduj(const std::string& tekst, const Spis& mapa, const Cel& cel,
                           const std::vector<std::string>& doPobrania, std::int64_t rozmiar,
                           Postep& postep) {
    podniesLimitPlikow();
    // Every rebuild file of a part stays open until the part is checked. All files form one
    // part unless they would not fit under the open-file limit; then each part takes as many
    // as fit, and the checked copies wait for the common move into place.
    const std::size_t naCzesc = plikowNaCzesc();
    std::vector<std::string> zajete;  // dropped files standing where folders must be
    std::size_t od = 0;
    do {
        std::size_t ile = std::min(naCzesc, doPobrania.size() - od);
        std::vector<std::string> czesc(doPobrania.begin() + od, doPobrania.begin() + od + ile);
        std::int64_t rozmiarCzesci = rozmiar;
        if (ile < doPobrania.size()) {
            rozmiarCzesci = 0;
            for (const auto& sciezka : czesc) rozmiarCzesci += mapa.at(sciezka).ile;
        }
        Stan s = odbudujCzesc(mapa, cel, czesc, rozmiarCzesci, zajete, postep);
        if (s != Stan::gotowe) return s;
        od += ile;
    } while (od < doPobrania.size());

    if (!doPobrania.empty()) {
        if (graDziala_ && graDziala_()) return Stan::graDziala;
        ::unlink((gra + ".stan").c_str());
        // A dropped file gives way to its stand-in folder, which then holds the copies at
        // their usual names.
        for (const auto& zajety : zajete) {
            ::unlink((gra + zajety).c_str());
            if (::rename((gra + zajety + ".nowy").c_str(), (gra + zajety).c_str()) != 0) {
                loguj("nie można podmienić " + zajety + ", błąd " + std::to_string(errno));
                return Stan::bladPlikow;
            }
        }
        for (const auto& sciezka : doPobrania) {
            if (folder(gra + sciezka)) zwolnijFolder(gra, sciezka, spis_, mapa);
            if (::rename((gra + sciezka + ".nowy").c_str(), (gra + sciezka).c_str()) != 0) {
                loguj("nie można podmienić " + sciezka + ", błąd " + std::to_string(errno));
                return Stan::bladPlikow;
            }
        }
    }

    for (const auto& [sciezka, plik] : spis_) {
        if (!mapa.contains(sciezka)) ::unlink((gra + sciezka).c_str());
    }

    if (!zapiszStan(tekst, mapa, cel.numer, cel.adresy)) return Stan::bladPlikow;
    loguj("gra gotowa, wydanie " + std::to_string(cel.numer));
    return Stan::gotowe;
}

}  // namespace zimbrel
