#include "engine/umieszczanie.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/rownolegle.h"
#include "platform/klonowanie.h"
#include "platform/zapis.h"
#include "shared/skrot.h"

namespace zimbrel {
namespace {

constexpr std::int64_t kes = 65536;

// Whether anything on the disk may hold the chunk: only then is there work for a thread.
bool doSprawdzenia(const Umieszczenie& u) {
    return u.wMiejscu || (u.stary >= 0 && u.wStarym >= 0);
}

// Places one chunk from the disk; false when it must be downloaded.
bool umiesc(const Umieszczenie& u) {
    if (u.wMiejscu && zakresZgodny(u.uchwyt, u.miejsce, u.k.ile, u.k.sha)) return true;
    if (u.stary < 0 || u.wStarym < 0 || !zakresZgodny(u.stary, u.wStarym, u.k.ile, u.k.sha)) {
        return false;
    }
    if (!platforma::przeniesZakres(u.stary, u.wStarym, u.uchwyt, u.miejsce, u.k.ile)) return false;
    // Copied bytes start on their way to the disk now; shared blocks have nothing to write.
    platforma::zacznijZapis(u.uchwyt, u.miejsce, u.k.ile);
    return true;
}

}  // namespace

bool zakresZgodny(int uchwyt, std::int64_t miejsce, std::int64_t ile, const std::string& sha) {
    SkrotStrumienia s;
    std::string bufor(static_cast<std::size_t>(std::min(ile, kes)), '\0');
    while (ile > 0) {
        ssize_t n = ::pread(uchwyt, bufor.data(), static_cast<std::size_t>(std::min(ile, kes)),
                            static_cast<off_t>(miejsce));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (!s.dodaj(std::string_view(bufor.data(), static_cast<std::size_t>(n)))) return false;
        miejsce += n;
        ile -= n;
    }
    return s.koniec() == sha;
}

void umiescKawalki(const std::vector<Umieszczenie>& lista, std::vector<Zadanie>& kolejka,
                   Postep& postep) {
    std::vector<std::size_t> praca;
    for (std::size_t i = 0; i < lista.size(); ++i) {
        if (doSprawdzenia(lista[i])) praca.push_back(i);
    }
    std::vector<char> umieszczony(lista.size(), 0);
    rownolegle(praca.size(), [&](std::size_t j) {
        const Umieszczenie& u = lista[praca[j]];
        umieszczony[praca[j]] = umiesc(u);
        postep.dodaj(u.k.ile);
    });
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const Umieszczenie& u = lista[i];
        if (!doSprawdzenia(u)) postep.dodaj(u.k.ile);
        if (!umieszczony[i]) kolejka.push_back(Zadanie{u.uchwyt, u.miejsce, u.k});
    }
}

}  // namespace zimbrel
