// Rebuild and commit: new copies beside the old files, verified, then moved into place.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "engine/aktualizacja.h"
#include "engine/deskryptor.h"
#include "engine/kawalki.h"
#include "engine/pliki.h"
#include "engine/pula.h"
#include "engine/skrot.h"
#include "shared/log.h"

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

// Permission bits of a game file: executables of an application bundle get 0755.
mode_t trybPliku(const std::string& sciezka) {
    return sciezka.find(".app/Contents/MacOS/") != std::string::npos ? 0755 : 0644;
}

}  // namespace

Stan Aktualizacja::odbuduj(const std::string& tekst, const Spis& mapa, const Cel& cel,
                           const std::vector<std::string>& doPobrania, std::int64_t rozmiar,
                           Postep& postep) {
    postep.etap(2, rozmiar);
    podniesLimitPlikow();

    // Every rebuild file stays open until the run ends, whatever the outcome.
    std::vector<std::pair<std::string, Deskryptor>> otwarte;
    std::vector<Zadanie> kolejka;
    for (const auto& sciezka : doPobrania) {
        if (siec.stop()) return Stan::brakSieci;
        const Plik& plik = mapa.at(sciezka);
        std::string nowy = gra + sciezka + ".nowy";
        utworzFoldery(folderNadrzedny(nowy));
        Deskryptor plikNowy(::open(nowy.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
        if (!plikNowy.otwarty()) {
            loguj("nie można utworzyć " + sciezka + ", błąd " + std::to_string(errno));
            return Stan::bladPlikow;
        }
        int uchwyt = plikNowy.fd();
        otwarte.emplace_back(sciezka, std::move(plikNowy));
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
    for (const auto& [sciezka, plikNowy] : otwarte) {
        const Plik& plik = mapa.at(sciezka);
        ::fsync(plikNowy.fd());
        if (skrotPliku(gra + sciezka + ".nowy", &siec) != plik.sha) {
            if (siec.stop()) return Stan::brakSieci;
            loguj("zły skrót " + sciezka);
            ::unlink((gra + sciezka + ".nowy").c_str());
            return Stan::bladPlikow;
        }
        ::fchmod(plikNowy.fd(), trybPliku(sciezka));
        postep.dodaj(plik.ile);
    }

    if (!doPobrania.empty()) {
        if (graDziala_ && graDziala_()) return Stan::graDziala;
        ::unlink((gra + ".stan").c_str());
        for (const auto& sciezka : doPobrania) {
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
