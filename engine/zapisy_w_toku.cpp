#include "engine/zapisy_w_toku.h"

#include <algorithm>
#include <utility>

#include "platform/utrwalenie.h"
#include "platform/zapis.h"

namespace zimbrel {
namespace {

// A write at least this large starts its write-back alone.
constexpr std::int64_t duzyZapis = std::int64_t{256} << 10;
// Small writes are handed over once they add up to this much.
constexpr std::int64_t paczka = std::int64_t{16} << 20;
// A batch of writes into at least this many files is written back with its file system.
constexpr std::size_t wieluPlikow = 64;

// True when `zakresy` lie in at least `wieluPlikow` files.
bool wielePlikow(std::vector<int> uchwyty) {
    std::sort(uchwyty.begin(), uchwyty.end());
    return static_cast<std::size_t>(std::unique(uchwyty.begin(), uchwyty.end()) -
                                    uchwyty.begin()) >= wieluPlikow;
}

}  // namespace

ZapisyWToku::~ZapisyWToku() {
    zakoncz();
}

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
    std::vector<int> uchwyty;
    uchwyty.reserve(pelna.size());
    for (const auto& z : pelna) uchwyty.push_back(z.uchwyt);
    if (wielePlikow(std::move(uchwyty)) && zapiszWszystko(uchwyt)) return;
    wyslij(std::move(pelna));
}

void ZapisyWToku::wyslij() {
    zakoncz();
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

bool ZapisyWToku::zapiszWszystko(int uchwyt) {
    bool uruchomic = false;
    {
        Trzymaj l(zamek_);
        if (koniec_) return false;
        // One is under way: these writes are left to the next one or to the part's flush.
        if (zapisuje_) return true;
        zapisuje_ = true;
        doZapisu_ = uchwyt;
        uruchomic = watek_.ile() == 0;
    }
    if (!uruchomic) {
        prosba_.notify_one();
        return true;
    }
    if (watek_.uruchom([this] { pracuj(); })) return true;
    Trzymaj l(zamek_);
    zapisuje_ = false;
    doZapisu_ = -1;
    return false;
}

void ZapisyWToku::pracuj() {
    Trzymaj l(zamek_);
    for (;;) {
        while (doZapisu_ < 0 && !koniec_) l.czekaj(prosba_);
        if (koniec_ || doZapisu_ < 0) return;
        const int uchwyt = doZapisu_;
        l.pusc();
        // Only a hint: a failure here is found by the flush that must follow.
        platforma::utrwalSystemPlikow(uchwyt);
        l.wez();
        doZapisu_ = -1;
        zapisuje_ = false;
        prosba_.notify_all();
    }
}

void ZapisyWToku::zakoncz() {
    {
        Trzymaj l(zamek_);
        koniec_ = true;
    }
    prosba_.notify_all();
    watek_.dolacz();
}

}  // namespace zimbrel
