#include "engine/zapisy_w_toku.h"

#include <algorithm>
#include <utility>

#include "platform/zapis.h"

namespace zimbrel {
namespace {

// A write at least this large starts its write-back alone.
constexpr std::int64_t duzyZapis = std::int64_t{256} << 10;
// Small writes are handed over once they add up to this much.
constexpr std::int64_t paczka = std::int64_t{16} << 20;

}  // namespace

void ZapisyWToku::dodaj(int uchwyt, std::int64_t miejsce, std::int64_t ile) {
    if (ile >= duzyZapis) {
        platforma::zacznijZapis(uchwyt, miejsce, ile);
        return;
    }
    std::vector<Zakres> pelna;
    {
        Trzymaj l(zamek_);
        zebrane_.push_back({uchwyt, miejsce, ile});
        bajtow_ += ile;
        if (bajtow_ < paczka) return;
        pelna.swap(zebrane_);
        bajtow_ = 0;
    }
    wyslij(std::move(pelna));
}

void ZapisyWToku::wyslij() {
    std::vector<Zakres> reszta;
    {
        Trzymaj l(zamek_);
        reszta.swap(zebrane_);
        bajtow_ = 0;
    }
    wyslij(std::move(reszta));
}

void ZapisyWToku::wyslij(std::vector<Zakres> zakresy) {
    std::sort(zakresy.begin(), zakresy.end(), [](const Zakres& a, const Zakres& b) {
        return std::pair(a.uchwyt, a.miejsce) < std::pair(b.uchwyt, b.miejsce);
    });
    std::size_t i = 0;
    while (i < zakresy.size()) {
        Zakres z = zakresy[i++];
        while (i < zakresy.size() && zakresy[i].uchwyt == z.uchwyt &&
               zakresy[i].miejsce == z.miejsce + z.ile) {
            z.ile += zakresy[i++].ile;
        }
        platforma::zacznijZapis(z.uchwyt, z.miejsce, z.ile);
    }
}

}  // namespace zimbrel
