#include "engine/kawalki.h"

#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/zapis.h"
#include "shared/skrot.h"

namespace zimbrel {
MapaUzycia mapaUzycia(const Plik& stary) {
    MapaUzycia mapa;
    std::int64_t miejsce = 0;
    for (const auto& k : stary.kawalki) {
        mapa.emplace(k.sha, miejsce);  // the first occurrence stays
        miejsce += k.ile;
    }
    return mapa;
}

Wynik<void> zapiszNaMiejscu(int uchwyt, std::int64_t miejsce, std::string_view dane) {
    ssize_t n = ::pwrite(uchwyt, dane.data(), dane.size(), static_cast<off_t>(miejsce));
    if (n < 0) return bladSystemu(Czynnosc::zapis);
    if (static_cast<std::size_t>(n) == dane.size()) return {};
    // A short write says nothing of why (a full disk, a quota): the rest is tried once, and its
    // error is the reason. Only when that fails without one is it EIO.
    const auto reszta = dane.substr(static_cast<std::size_t>(n));
    ssize_t m = ::pwrite(uchwyt, reszta.data(), reszta.size(), static_cast<off_t>(miejsce + n));
    if (m >= 0 && static_cast<std::size_t>(m) == reszta.size()) return {};
    return Blad{Czynnosc::zapis, m >= 0 ? EIO : errno};
}

}  // namespace zimbrel
