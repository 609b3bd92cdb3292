#include "engine/aktualizacja.h"

#include <fcntl.h>

#include "engine/planowanie.h"
#include "platform/miejsce.h"
#include "release/uklad_magazynu.h"
#include "shared/deskryptor.h"
#include "shared/log.h"
#include "shared/plik.h"
#include "shared/skrot.h"

namespace zimbrel {
namespace {

constexpr std::int64_t limitWydania = najwiecejWydania;
constexpr std::int64_t przebiegowWydania = 2;
constexpr std::int64_t przebiegowSpisu = 4;

}  // namespace

Aktualizacja::Aktualizacja(const std::string& folder, std::vector<std::string> adresy,
                           bool stalyAdres, std::function<bool()> graDziala,
                           UstawieniaSilnika ustawienia)
    : gra(folder + "/gra/"),
      program(folder + "/program"),
      siec(ustawienia.siec),
      graDziala_(std::move(graDziala)),
      adresy_(std::move(adresy)),
      stalyAdres_(stalyAdres),
      ustawienia_(std::move(ustawienia)) {
    wczytajStan();
}

bool Aktualizacja::sladyZgodne() const {
    // Both maps are in path order: one walk through the records instead of a search per file.
    if (spis_.empty()) return true;
    auto zapisany = slady_.begin();
    Deskryptor folder(::open(gra.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.otwarty()) return false;
    for (const auto& [sciezka, plik] : spis_) {
        while (zapisany != slady_.end() && zapisany->first < sciezka) ++zapisany;
        if (zapisany == slady_.end() || zapisany->first != sciezka) return false;
        auto teraz = sladPliku(folder.fd(), sciezka.c_str());
        if (!teraz || !(*teraz == zapisany->second)) return false;
    }
    return true;
}

Aktualizacja::Cel Aktualizacja::celZainstalowany() const {
    return Cel{numer_, skrotDanych(spisTekst_), 0, 0, adresy_, false};
}

Stan Aktualizacja::aktualizuj(bool napraw, bool bezProgramu, Postep& postep) {
    siec.ustawStop(false);
    siec.adresy = adresy_;
    postep.ustawA(0);
    postep.ustawB(0);
    postep.ustawC(0);

    std::optional<Wydanie> wydanie;
    if (auto dane = siec.pobierz(plikWydania, limitWydania, przebiegowWydania)) {
        wydanie = czytajWydanie(*dane);
    }
    if (wydanie && wydanie->numer < 1) wydanie.reset();

    Cel cel;
    if (!wydanie) {
        if (!napraw || spis_.empty()) {
            if (spis_.empty()) return Stan::brakSieci;
            return sladyZgodne() ? Stan::brakSieciAleMozna : Stan::brakSieci;
        }
        cel = celZainstalowany();  // a repair without network
    } else if (wydanie->numer < numer_) {
        loguj("serwer podał starsze wydanie " + std::to_string(wydanie->numer) + ", zostaje " +
              std::to_string(numer_));
        cel = celZainstalowany();
    } else {
        cel = Cel{wydanie->numer,         wydanie->spis,   wydanie->spisIle,
                  wydanie->spisSpakowany, wydanie->adresy, true};
        if (!bezProgramu && wymienProgram(*wydanie, postep)) return Stan::nowyProgram;
    }

    if (!spis_.empty() && skrotDanych(spisTekst_) == cel.skrot) {
        if (!napraw && sladyZgodne()) {
            if (cel.zWydania && cel.numer != numer_) {
                zapiszStan(spisTekst_, spis_, cel.numer, cel.adresy);
            }
            return Stan::gotowe;
        }
        return planujIOdbuduj(spisTekst_, cel, napraw, postep);
    }

    std::string sciezka = sciezkaSpisu(cel.skrot, cel.spakowane);
    auto dane = siec.pobierz(sciezka, cel.spakowane > 0 ? cel.spakowane : cel.ile, przebiegowSpisu);
    if (!dane) {
        if (spis_.empty()) return Stan::brakSieci;
        return sladyZgodne() ? Stan::brakSieciAleMozna : Stan::brakSieci;
    }
    if (cel.spakowane > 0) {
        auto czyste = rozpakuj(*dane, cel.ile);
        if (!czyste) return Stan::brakSieci;
        dane = std::move(czyste);
    }
    if (skrotDanych(*dane) != cel.skrot) return Stan::brakSieci;
    return planujIOdbuduj(*dane, cel, napraw, postep);
}

Stan Aktualizacja::planujIOdbuduj(const std::string& tekst, const Cel& cel, bool napraw,
                                  Postep& postep) {
    auto mapa = czytajSpis(tekst);
    if (!mapa) return Stan::bladPlikow;
    utworzFoldery(gra);

    Plan plan = klasyfikuj(gra, *mapa, napraw, spis_, slady_);
    if (!sprawdzPliki(gra, *mapa, plan, siec, postep)) return Stan::brakSieci;
    if (!plan.doPobrania.empty() && graDziala_ && graDziala_()) return Stan::graDziala;

    std::int64_t rozmiar = sumaRozmiarow(*mapa, plan.doPobrania);
    std::int64_t potrzeba = potrzebneMiejsce(rozmiar);
    auto wolne =
        ustawienia_.wolneMiejsce ? ustawienia_.wolneMiejsce(gra) : platforma::wolneMiejsce(gra);
    if (wolne && *wolne > 0 && *wolne < potrzeba) {
        potrzeba_ = potrzeba;
        return Stan::brakMiejsca;
    }
    return odbuduj(tekst, *mapa, cel, plan.doPobrania, rozmiar, postep);
}

}  // namespace zimbrel
