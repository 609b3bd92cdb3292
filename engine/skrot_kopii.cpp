#include "engine/skrot_kopii.h"

#include <cstdint>

#include "platform/czytanie.h"
#include "shared/skrot.h"

namespace zimbrel {
namespace {

// The stop flag is read at each block boundary.
constexpr std::int64_t blok = 1048576;

}  // namespace

std::string skrotKopii(int uchwyt, const Zatrzymanie* stop) {
    SkrotStrumienia s;
    if (!s.dziala() || (stop && stop->stop())) return {};
    std::int64_t przeczytane = 0;
    bool zatrzymany = false, bladSkrotu = false;
    platforma::czytajCaly(uchwyt, [&](std::span<const unsigned char> kawalek) {
        if (!s.dodaj(kawalek)) {
            bladSkrotu = true;
            return false;
        }
        const std::int64_t przed = przeczytane / blok;
        przeczytane += static_cast<std::int64_t>(kawalek.size());
        if (przeczytane / blok != przed && stop && stop->stop()) {
            zatrzymany = true;
            return false;
        }
        return true;
    });
    // The last, partial block is followed by a look at the flag too.
    if (zatrzymany || bladSkrotu || (przeczytane % blok != 0 && stop && stop->stop())) return {};
    return s.koniec();
}

}  // namespace zimbrel
