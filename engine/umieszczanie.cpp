#include "engine/umieszczanie.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/klonowanie.h"
#include "platform/zapis.h"
#include "shared/rownolegle.h"
#include "shared/skrot.h"

namespace zimbrel {
namespace {

// Whether anything on the disk may hold the chunk: only then is there work for a thread.
bool doSprawdzenia(const Umieszczenie& u) {
    return u.wMiejscu || (u.stary >= 0 && u.wStarym >= 0);
}

// Where a chunk's bytes come from, once checked.
enum class Zrodlo : char { serwer, wMiejscu, stary };

// Checks what the disk holds for one chunk; reads only.
Zrodlo sprawdz(const Umieszczenie& u) {
    if (u.wMiejscu && zakresZgodny(u.uchwyt, u.miejsce, u.k.ile, u.k.sha)) return Zrodlo::wMiejscu;
    if (u.stary >= 0 && u.wStarym >= 0 && zakresZgodny(u.stary, u.wStarym, u.k.ile, u.k.sha)) {
        return Zrodlo::stary;
    }
    return Zrodlo::serwer;
}

// A run of chunks of one copy that lie back to back in both the copy and the previous version:
// the indices [od, do_) of the list.
struct Odcinek {
    std::size_t od, do_;
};

// The chunks to take from previous versions, as runs grouped by copy, in list order.
std::vector<std::vector<Odcinek>> odcinkiKopii(const std::vector<Umieszczenie>& lista,
                                               const std::vector<Zrodlo>& zrodla) {
    std::vector<std::vector<Odcinek>> kopie;
    int uchwyt = -1;
    for (std::size_t i = 0; i < lista.size(); ++i) {
        if (zrodla[i] != Zrodlo::stary) continue;
        const Umieszczenie& u = lista[i];
        if (kopie.empty() || u.uchwyt != uchwyt) {
            kopie.emplace_back();
            uchwyt = u.uchwyt;
        }
        auto& odcinki = kopie.back();
        if (!odcinki.empty()) {
            const Umieszczenie& p = lista[odcinki.back().do_ - 1];
            if (odcinki.back().do_ == i && p.stary == u.stary && p.miejsce + p.k.ile == u.miejsce &&
                p.wStarym + p.k.ile == u.wStarym) {
                odcinki.back().do_ = i + 1;
                continue;
            }
        }
        odcinki.push_back({i, i + 1});
    }
    return kopie;
}

// Puts one run into its copy; false when it could not be written.
bool przenies(const std::vector<Umieszczenie>& lista, const Odcinek& o) {
    const Umieszczenie& p = lista[o.od];
    const Umieszczenie& k = lista[o.do_ - 1];
    std::int64_t ile = k.miejsce + k.k.ile - p.miejsce;
    if (!platforma::przeniesZakres(p.stary, p.wStarym, p.uchwyt, p.miejsce, ile)) return false;
    // Copied bytes start on their way to the disk now; shared blocks have nothing to write.
    platforma::zacznijZapis(p.uchwyt, p.miejsce, ile);
    return true;
}

}  // namespace

bool zakresZgodny(int uchwyt, std::int64_t miejsce, std::int64_t ile, const Skrot& sha) {
    SkrotStrumienia s;
    std::vector<unsigned char> bufor;
    return dodajZakres(s, uchwyt, miejsce, ile, bufor) && s.koniec() == sha;
}

void umiescKawalki(const std::vector<Umieszczenie>& lista, std::vector<Zadanie>& kolejka,
                   Postep& postep) {
    // Checking reads only: every chunk side by side. Writing into one file is serialized by the
    // file system, so each copy gets one thread, and its runs go in whole.
    std::vector<std::size_t> praca;
    for (std::size_t i = 0; i < lista.size(); ++i) {
        if (doSprawdzenia(lista[i])) praca.push_back(i);
    }
    std::vector<Zrodlo> zrodla(lista.size(), Zrodlo::serwer);
    rownolegle(praca.size(), [&](std::size_t j) {
        zrodla[praca[j]] = sprawdz(lista[praca[j]]);
        postep.dodaj(lista[praca[j]].k.ile);
    });

    const auto kopie = odcinkiKopii(lista, zrodla);
    std::vector<std::int64_t> rozmiary;
    rozmiary.reserve(kopie.size());
    for (const auto& odcinki : kopie) {
        std::int64_t suma = 0;
        for (const auto& o : odcinki) {
            suma += lista[o.do_ - 1].miejsce + lista[o.do_ - 1].k.ile - lista[o.od].miejsce;
        }
        rozmiary.push_back(suma);
    }
    const auto kolejnosc = najwiekszePierwsze(rozmiary);
    rownolegle(kopie.size(), [&](std::size_t j) {
        for (const auto& o : kopie[kolejnosc[j]]) {
            if (przenies(lista, o)) continue;
            for (std::size_t i = o.od; i < o.do_; ++i) zrodla[i] = Zrodlo::serwer;
        }
    });

    for (std::size_t i = 0; i < lista.size(); ++i) {
        const Umieszczenie& u = lista[i];
        if (!doSprawdzenia(u)) postep.dodaj(u.k.ile);
        if (zrodla[i] == Zrodlo::serwer) kolejka.push_back(Zadanie{u.uchwyt, u.miejsce, u.k});
    }
}

}  // namespace zimbrel
