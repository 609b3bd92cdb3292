// The update run: the target chosen, its manifest had, the files planned, rebuilt and saved.
#include "engine/aktualizacja.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>

#include "engine/obiekt.h"
#include "engine/odbudowa.h"
#include "engine/planowanie.h"
#include "engine/pobranie_spisu.h"
#include "engine/program_startowy.h"
#include "engine/stan_lokalny.h"
#include "engine/szybkie_sprawdzenie.h"
#include "platform/blokada.h"
#include "platform/miejsce.h"
#include "platform/proces.h"
#include "release/uklad_magazynu.h"
#include "shared/blad.h"
#include "shared/deskryptor.h"
#include "shared/log.h"
#include "shared/plik.h"
#include "shared/rownolegle.h"
#include "shared/skrot.h"

namespace zimbrel {
namespace {

constexpr std::int64_t limitWydania = najwiecejWydania;
constexpr std::int64_t przebiegowWydania = 2;
constexpr std::int64_t przebiegowSpisu = 4;

// The signed release descriptor with a number of at least 1 that `przyjete` takes. A body that
// does not verify, or names a release it refuses, counts as damaged from the address that gave
// it, so the next address is asked (a captive portal or a stale edge before a sound mirror);
// once every address gave such a body, the last refused release that verified, else nothing.
std::optional<Wydanie> pobierzWydanie(Siec& siec,
                                      const std::function<bool(std::int64_t)>& przyjete) {
    std::optional<Wydanie> starsze;
    for (int proba = 0, prob = probNaAdres(siec); proba < prob; ++proba) {
        std::int64_t skad = 0;
        auto dane = siec.pobierz(plikWydania, limitWydania, przebiegowWydania, skad);
        if (!dane) break;
        auto wydanie = czytajWydanie(*dane);
        if (wydanie && wydanie->numer >= 1 && przyjete(wydanie->numer)) return wydanie;
        if (wydanie && wydanie->numer >= 1) starsze = std::move(wydanie);
        siec.uszkodzony(skad);
    }
    return starsze;
}

// The running start program's executable, as the settings give it or the system says.
std::string wlasnyProgram(const UstawieniaSilnika& u) {
    return u.wlasnyProgram.empty() ? platforma::sciezkaProgramu() : u.wlasnyProgram;
}

Cel celWydania(const Wydanie& w) {
    return Cel{w.numer, w.spis, w.spisIle, w.spisSpakowany, w.adresy, true};
}

// The target's manifest as an object of the store.
Kawalek kawalekSpisu(const Cel& cel) {
    return Kawalek{cel.skrot, cel.ile, cel.spakowane};
}

}  // namespace

Aktualizacja::Aktualizacja(const std::string& folder, std::vector<std::string> adresy,
                           bool stalyAdres, std::function<bool()> graDziala,
                           UstawieniaSilnika ustawienia)
    : gra(folder + "/gra/"),
      program(folder + "/program"),
      blokada(folder + "/.blokada"),
      wydania(folder + "/.wydanie"),
      siec(ustawienia.siec),
      graDziala_(std::move(graDziala)),
      adresy_(std::move(adresy)),
      znak_(znakStanu(gra)),
      zainstalowane_(wczytajZainstalowane(gra)),
      stalyAdres_(stalyAdres),
      ustawienia_(std::move(ustawienia)) {
    if (!stalyAdres_ && zainstalowane_.adresy) {
        adresy_ = scalAdresy(*zainstalowane_.adresy, adresy_);
    }
}

Stan Aktualizacja::aktualizuj(bool napraw, bool bezProgramu, Postep& postep) {
    siec.ustawStop(false);
    siec.zapomnijUszkodzone();
    siec.adresy = adresy_;
    postep.ustawA(0);
    postep.ustawB(0);
    postep.ustawC(0);

    // A folder whose lock file cannot be had (read-only) is updated unlocked: nothing there
    // can be written by another run either.
    utworzFoldery(folderNadrzedny(blokada));
    auto zamek = platforma::Blokada::zajmij(
        blokada, {[this] { return siec.stop(); },
                  [](std::optional<std::int32_t> kto) {
                      loguj("czekam na blokadę .blokada" +
                            (kto ? ", trzyma ją proces " + std::to_string(*kto) : std::string()));
                  }});
    if (!zamek && siec.stop()) return Stan::brakSieci;
    if (zamek && zamek->zastapil()) loguj(tekstUsunietego(".blokada"));
    // A state file that is no regular file reads as absent; it gives way before the run writes.
    for (const auto& [sciezka, nazwa] : {std::pair{gra + ".spis", ".spis"},
                                         {gra + ".stan", ".stan"},
                                         {wydania, ".wydanie"},
                                         {program, "program"}}) {
        if (usunNieZwykly(sciezka)) loguj(tekstUsunietego(nazwa));
    }
    if (znakStanu(gra) != znak_) {
        znak_ = znakStanu(gra);
        zainstalowane_ = wczytajZainstalowane(gra);
    }
    Stan s = uruchom(napraw, bezProgramu, postep);
    znak_ = znakStanu(gra);
    return s;
}

Stan Aktualizacja::uruchom(bool napraw, bool bezProgramu, Postep& postep) {
    // The target: the release, or the installed one when the server offers an older release
    // or a repair runs without network.
    Przebieg przebieg;
    Cel& cel = przebieg.cel;
    const std::int64_t najwyzsze = std::max(numer(), wczytajNajwyzsze(wydania));
    // Older is below the highest number ever accepted; the installed release itself is not
    // older, even below it, since taking it changes no game file.
    const auto przyjete = [&](std::int64_t n) {
        return n >= najwyzsze || (numer() > 0 && n == numer());
    };
    std::optional<Wydanie> wydanie = pobierzWydanie(siec, przyjete);
    // The installed release's number: the state's, else the highest ever accepted.
    const std::int64_t zainstalowany = numer() > 0 ? numer() : najwyzsze;
    if (!wydanie) {
        if (!napraw || !maSpis()) return bezSieci();
        cel = celZainstalowany(zainstalowany);
    } else if (!przyjete(wydanie->numer)) {
        loguj("serwer podał starsze wydanie " + std::to_string(wydanie->numer) + ", zostaje " +
              std::to_string(zainstalowany));
        // Nothing installed to keep: nothing can be installed either.
        if (!maSpis()) return Stan::brakSieci;
        cel = celZainstalowany(zainstalowany);
    } else {
        cel = celWydania(*wydanie);
        if (!bezProgramu &&
            wymienProgram(*wydanie, wlasnyProgram(ustawienia_), program, siec, postep)) {
            return Stan::nowyProgram;
        }
    }

    // The manifest: the installed one when it is the target's, else fetched and checked.
    if (maSpis() && skrotSpisu() == cel.skrot) {
        if (!napraw && sladyZgodne()) {
            if (cel.zWydania && cel.numer != numer() && zapiszNajwyzsze(wydania, cel.numer)) {
                const ZnaneSlady znane{&slady()};
                zapisz({nullptr, nullptr, skrotSpisu()}, spis(), cel.numer, cel.adresy, &znane);
            }
            return Stan::gotowe;
        }
        przebieg.mapa = spis();
    } else {
        auto pobrany =
            pobierzSpis(siec, sciezkaSpisu(cel.skrot, cel.spakowane), kawalekSpisu(cel),
                        przebiegowSpisu, probNaAdres(siec), "uszkodzony spis " + cel.skrot, gra);
        // Damaged by every address: the release cannot be trusted, so no play is offered.
        if (!pobrany) {
            return pobrany.blad() == BrakObiektu::niePobrany ? bezSieci() : Stan::brakSieci;
        }
        if (!pobrany->mapa) return Stan::bladPlikow;
        usunPozostalosciZapisu(gra, spis(), pobrany->plik ? pobrany->plik->tymczasowy() : "");
        przebieg.mapa = std::move(*pobrany->mapa);
        pobrany->mapa.reset();
        przebieg.nowy = std::move(*pobrany);
    }
    return planujIOdbuduj(przebieg, napraw, postep);
}

Stan Aktualizacja::planujIOdbuduj(Przebieg& przebieg, bool napraw, Postep& postep) {
    zaladujPelne();
    utworzFoldery(gra);
    Decyzja plan = zaplanuj({
        .gra = gra,
        .mapa = przebieg.mapa,
        .napraw = napraw,
        .spis = spis(),
        .slady = slady(),
        .stop = siec,
        .graDziala = graDziala_,
        .wolneMiejsce =
            [this] {
                return ustawienia_.wolneMiejsce ? ustawienia_.wolneMiejsce(gra)
                                                : platforma::wolneMiejsce(gra);
            },
        .postep = postep,
    });
    if (plan.koniec) {
        if (*plan.koniec == Stan::brakMiejsca) potrzeba_ = plan.potrzeba;
        return *plan.koniec;
    }

    // The accepted number is kept before anything removes ".stan", which would forget it.
    const Cel& cel = przebieg.cel;
    if (auto zapis = zapiszNajwyzsze(wydania, cel.numer); !zapis) {
        Blad b = zapis.blad();
        b.sciezka = ".wydanie";
        loguj(tekstBledu(b));
        return Stan::bladPlikow;
    }
    std::vector<Slad> odbudowane(plan.doPobrania.size());
    Stan s = odbuduj({
        .gra = gra,
        .mapa = przebieg.mapa,
        .stary = spis(),
        .doPobrania = plan.doPobrania,
        .rozmiar = plan.rozmiar,
        .numer = cel.numer,
        .siec = siec,
        .graDziala = graDziala_,
        .postep = postep,
        .slady = &odbudowane,
    });
    if (s != Stan::gotowe) return s;
    ZrodloSpisu zrodlo{nullptr, nullptr, cel.skrot};
    if (przebieg.nowy && przebieg.nowy->plik) {
        zrodlo.plik = &*przebieg.nowy->plik;
    } else if (przebieg.nowy) {
        zrodlo.tekst = &przebieg.nowy->tekst;
    }
    const ZnaneSlady znane{&plan.slady, &plan.doPobrania, &odbudowane};
    if (!zapisz(zrodlo, przebieg.mapa, cel.numer, cel.adresy, &znane)) return Stan::bladPlikow;
    loguj("gra gotowa, wydanie " + std::to_string(cel.numer));
    return Stan::gotowe;
}

Stan Aktualizacja::bezSieci() const {
    if (!maSpis()) return Stan::brakSieci;
    return sladyZgodne() ? Stan::brakSieciAleMozna : Stan::brakSieci;
}

Cel Aktualizacja::celZainstalowany(std::int64_t numerCelu) const {
    return Cel{numerCelu, skrotSpisu(), 0, 0, adresy_, false};
}

bool Aktualizacja::sladyZgodne() const {
    if (!zainstalowane_.pelne && zainstalowane_.jest) {
        Zgodnosc z = sladyZgodneZPlikow(gra, skrotSpisu());
        if (z != Zgodnosc::nieWiadomo) return z == Zgodnosc::zgodne;
    }
    return zimbrel::sladyZgodne(gra, spis(), slady());
}

void Aktualizacja::zaladujPelne() const {
    if (zainstalowane_.pelne || !zainstalowane_.jest) return;
    // The addresses were taken in when the state was first read.
    zainstalowane_ = wczytajPelne(gra);
}

const Spis& Aktualizacja::spis() const {
    zaladujPelne();
    return zainstalowane_.spis;
}

const Slady& Aktualizacja::slady() const {
    zaladujPelne();
    return zainstalowane_.slady;
}

std::string Aktualizacja::spisTekst() const {
    if (!maSpis()) return {};
    return czytajPlikStanu(gra + ".spis").wartosc().value_or(std::string());
}

bool Aktualizacja::zapiszStan(const std::string& tekst, const Spis& mapa, std::int64_t numer,
                              const std::vector<std::string>& adresy, const Slady* slady) {
    const ZnaneSlady znane{slady};
    return zapisz({&tekst, nullptr, skrotDanych(tekst)}, mapa, numer, adresy,
                  slady ? &znane : nullptr);
}

bool Aktualizacja::zapisz(const ZrodloSpisu& zrodlo, const Spis& mapa, std::int64_t numer,
                          const std::vector<std::string>& adresy, const ZnaneSlady* znane) {
    auto nowe = zapiszZainstalowane(gra, zrodlo, mapa, numer, adresy, znane);
    if (!nowe) return false;
    zainstalowane_ = std::move(*nowe);
    return true;
}

}  // namespace zimbrel
