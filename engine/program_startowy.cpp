#include "engine/program_startowy.h"

#include "engine/kawalki.h"
#include "engine/obiekt.h"
#include "release/uklad_magazynu.h"
#include "shared/log.h"
#include "shared/plik.h"
#include "shared/skrot.h"

namespace zimbrel {
namespace {

constexpr std::int64_t przebiegowProgramu = 4;

}  // namespace

bool wymienProgram(const Wydanie& wydanie, const std::string& wlasny, const std::string& program,
                   Siec& siec, Postep& postep) {
    const Kawalek& k = wydanie.launcher;
    if (wlasny.empty() || skrotPliku(wlasny) == k.sha) return false;

    postep.ustawA(1);
    postep.ustawC(rozmiarPobrania(k));
    if (skrotPliku(program) == k.sha) return true;  // downloaded by an earlier run

    auto dane =
        pobierzObiekt(siec, sciezkaKawalka(k), k, przebiegowProgramu, probNaAdres(siec), {});
    // The permission bits are set before the rename, so `program` is never there without them.
    if (dane && zapiszAtomowo(program, *dane, 0755)) {
        loguj("nowy program startowy z wydania " + std::to_string(wydanie.numer));
        return true;
    }
    loguj("nie udało się wymienić programu startowego, gram na obecnym");
    postep.ustawA(0);
    postep.ustawC(0);
    return false;
}

}  // namespace zimbrel
