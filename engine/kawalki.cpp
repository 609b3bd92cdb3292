#include "engine/kawalki.h"

#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/zapis.h"
#include "shared/skrot.h"

namespace zimbrel {
namespace {

// N bytes read at `miejsce` by one pread, when exactly N came back and they hash to `sha`.
std::optional<std::string> czytajZgodny(int uchwyt, std::int64_t miejsce, const Kawalek& k) {
    std::string dane(static_cast<std::size_t>(k.ile), '\0');
    ssize_t n = ::pread(uchwyt, dane.data(), dane.size(), static_cast<off_t>(miejsce));
    if (n < 0 || static_cast<std::size_t>(n) != dane.size()) return std::nullopt;
    if (skrotDanych(dane) != k.sha) return std::nullopt;
    return dane;
}

}  // namespace

MapaUzycia mapaUzycia(const Plik& stary) {
    MapaUzycia mapa;
    std::int64_t miejsce = 0;
    for (const auto& k : stary.kawalki) {
        mapa.emplace(k.sha, miejsce);  // the first occurrence stays
        miejsce += k.ile;
    }
    return mapa;
}

bool zapiszNaMiejscu(int uchwyt, std::int64_t miejsce, std::string_view dane) {
    ssize_t n = ::pwrite(uchwyt, dane.data(), dane.size(), static_cast<off_t>(miejsce));
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) == dane.size()) return true;
    // A short write says nothing of why (a full disk, a quota): the rest is tried once, and its
    // error is the reason. Only when that fails without one is it EIO.
    const auto reszta = dane.substr(static_cast<std::size_t>(n));
    ssize_t m = ::pwrite(uchwyt, reszta.data(), reszta.size(), static_cast<off_t>(miejsce + n));
    if (m >= 0 && static_cast<std::size_t>(m) == reszta.size()) return true;
    if (m >= 0) errno = EIO;
    return false;
}

void przygotujKawalek(bool wMiejscu, int uchwyt, std::int64_t& miejsce, const Kawalek& k, int stary,
                      const MapaUzycia& mapa, std::vector<Zadanie>& kolejka, Postep& postep) {
    bool gotowy = wMiejscu && czytajZgodny(uchwyt, miejsce, k);
    if (!gotowy && stary >= 0) {
        auto gdzie = mapa.find(k.sha);
        if (gdzie != mapa.end()) {
            auto dane = czytajZgodny(stary, gdzie->second, k);
            gotowy = dane && zapiszNaMiejscu(uchwyt, miejsce, *dane);
            // The check's fsync then finds the bytes on their way: the disk works while we hash.
            if (gotowy) platforma::zacznijZapis(uchwyt, miejsce, k.ile);
        }
    }
    if (!gotowy) kolejka.push_back(Zadanie{uchwyt, miejsce, k});
    miejsce += k.ile;
    postep.dodaj(k.ile);
}

}  // namespace zimbrel
