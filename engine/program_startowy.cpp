// Self-replacement: the release's start program downloaded and verified into `program`.
#include "engine/aktualizacja.h"
#include "engine/kawalki.h"
#include "platform/proces.h"
#include "release/uklad_magazynu.h"
#include "shared/log.h"
#include "shared/plik.h"
#include "shared/skrot.h"

namespace zimbrel {
namespace {

constexpr std::int64_t przebiegowProgramu = 4;

}  // namespace

bool Aktualizacja::wymienProgram(const Wydanie& wydanie, Postep& postep) {
    const Kawalek& k = wydanie.launcher;
    std::string wlasny = ustawienia_.wlasnyProgram.empty() ? platforma::sciezkaProgramu()
                                                           : ustawienia_.wlasnyProgram;
    if (wlasny.empty() || skrotPliku(wlasny) == k.sha) return false;

    postep.ustawA(1);
    postep.ustawC(rozmiarPobrania(k));
    if (skrotPliku(program) == k.sha) return true;  // downloaded by an earlier run

    auto udane = [&] {
        auto dane = siec.pobierz(sciezkaKawalka(k), postep.c(), przebiegowProgramu);
        if (!dane) return false;
        if (k.spakowane > 0) {
            auto czyste = rozpakuj(*dane, k.ile);
            if (!czyste) return false;
            dane = std::move(czyste);
        }
        if (skrotDanych(*dane) != k.sha) return false;
        // The permission bits are set before the rename, so `program` is never there without them.
        return zapiszAtomowo(program, *dane, 0755);
    };
    if (udane()) {
        loguj("nowy program startowy z wydania " + std::to_string(wydanie.numer));
        return true;
    }
    loguj("nie udało się wymienić programu startowego, gram na obecnym");
    postep.ustawA(0);
    postep.ustawC(0);
    return false;
}

}  // namespace zimbrel
