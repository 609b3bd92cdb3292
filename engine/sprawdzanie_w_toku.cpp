/*
 * Runs the flushes and digest checks of copies as queued pieces of work, taken by pool threads and
 * by the caller of dokoncz. The constructor counts each copy's outstanding tasks and queues the
 * copies that have none; zapisany lowers the count and queues what has become possible.
 * wezIWykonaj takes pieces in queue order and lets go of the lock while each one runs. Results
 * gather in stan_ under zamek_, and a failure sets blad_, after which queued pieces are dropped.
 * Pieces are queued under the lock but handed to the pool after its release, so zlec must be
 * followed by wypusc.
 */
#include "engine/sprawdzanie_w_toku.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/skrot_kopii.h"
#include "shared/rownolegle.h"

namespace zimbrel {

SprawdzanieWToku::SprawdzanieWToku(const std::vector<Sprawdzana>& kopie,
                                   const std::vector<Zadanie>& kolejka, const Zatrzymanie& stop,
                                   Wykonawca& wykonawca, bool zapisKazdej)
    : kopie_(kopie),
      zewnetrzny_(stop),
      stan_(kopie.size()),
      wykonawca_(wykonawca),
      zapisKazdej_(zapisKazdej) {
    if (!zapisKazdej_) {
        for (auto& k : stan_) k.wynik.zapis = Sprawdzenie::dobry;
    }
    for (std::size_t i = 0; i < kopie.size(); ++i) ktora_.emplace(kopie[i].uchwyt, i);
    for (const auto& z : kolejka) {
        auto it = ktora_.find(z.uchwyt);
        if (it != ktora_.end()) ++stan_[it->second].brakuje;
    }
    std::vector<std::int64_t> rozmiary;
    rozmiary.reserve(kopie.size());
    for (std::size_t i = 0; i < kopie.size(); ++i) {
        const Plik& plik = *kopie[i].plik;
        Kopia& k = stan_[i];
        rozmiary.push_back(plik.ile);
        // Hashing at the front needs at least two chunks and a task for each: a copy of 5 chunks
        // with 3 tasks is instead hashed whole once the third task is written.
        k.narastajaco =
            plik.kawalki.size() >= 2 && k.brakuje == static_cast<std::int64_t>(plik.kawalki.size());
        if (!k.narastajaco) continue;
        std::int64_t miejsce = 0;
        for (const auto& kawalek : plik.kawalki) {
            k.poczatki.push_back(miejsce);
            miejsce += kawalek.ile;
        }
        k.zapisane.assign(plik.kawalki.size(), 0);
        k.skrot = std::make_unique<SkrotStrumienia>();
    }
    std::size_t nowe = 0;
    {
        Trzymaj l(zamek_);
        for (std::size_t i : najwiekszePierwsze(rozmiary)) {
            if (stan_[i].brakuje > 0) continue;
            if (zapisKazdej_) zlec(i, Praca::zapis, nowe);
            zlec(i, Praca::skrot, nowe);
        }
    }
    wypusc(nowe);
}

SprawdzanieWToku::~SprawdzanieWToku() {
    Trzymaj l(zamek_);
    // Each job handed to the pool captures `this`, so the object must outlast them all, even those
    // that will find nothing to do. The flag also makes stop() true, which lets a digest under way
    // end early.
    koniec_ = true;
    while (wypuszczone_ != 0) l.czekaj(wolne_);
}

bool SprawdzanieWToku::stop() const {
    return koniec_.load() || zewnetrzny_.stop();
}

void SprawdzanieWToku::zlec(std::size_t i, Praca p, std::size_t& doWypuszczenia) {
    kolejka_.emplace_back(i, p);
    ++doWypuszczenia;
}

void SprawdzanieWToku::wypusc(std::size_t ile) {
    {
        Trzymaj l(zamek_);
        // The count rises before the first job is handed over, because a job may finish at once
        // and lower it; in the other order the unsigned count could wrap below zero.
        wypuszczone_ += ile;
    }
    for (std::size_t n = 0; n < ile; ++n) wykonawca_.zlec([this] { jedno(); });
}

void SprawdzanieWToku::zapisany(const Zadanie& z) {
    auto it = ktora_.find(z.uchwyt);
    if (it == ktora_.end()) return;
    const std::size_t i = it->second;
    const Sprawdzana& kopia = kopie_[i];
    // A copy of one chunk, written whole from bytes whose digest was checked on arrival and is
    // the file's, holds the file: reading it back would hash the same bytes again.
    const Plik& plik = *kopia.plik;
    const bool caly = plik.kawalki.size() == 1 && plik.kawalki[0].sha == plik.sha &&
                      z.miejsce == 0 && z.k.ile == plik.ile;
    std::optional<Slad> slad;
    if (caly) slad = nadajTrybISlad(kopia.uchwyt, kopia.tryb);
    std::size_t nowe = 0;
    {
        Trzymaj l(zamek_);
        Kopia& k = stan_[i];
        // Only the last outstanding task takes this path; a repeated report, with the count
        // already 0, goes to oznacz, which ignores it.
        if (caly && k.brakuje == 1) {
            k.brakuje = 0;
            if (zapisKazdej_) zlec(i, Praca::zapis, nowe);
            wynikSkrotu(i, !slad || slad->ile == plik.ile, slad);
        } else {
            oznacz(i, z, nowe);
        }
    }
    wypusc(nowe);
}

void SprawdzanieWToku::oznacz(std::size_t i, const Zadanie& z, std::size_t& nowe) {
    Kopia& k = stan_[i];
    if (k.brakuje <= 0) return;
    --k.brakuje;
    if (k.narastajaco) {
        // The first start beyond the offset is found, and the chunk before it is the one written:
        // with starts 0, 1000, 2000 and offset 1000, upper_bound points at index 2, so j is 1.
        auto j = static_cast<std::size_t>(
            std::upper_bound(k.poczatki.begin(), k.poczatki.end(), z.miejsce) - k.poczatki.begin() -
            1);
        k.zapisane[j] = 1;
        // A chunk beyond the front is only marked, and is hashed once the gap before it closes.
        // The flag keeps a second thread off the same running digest.
        if (!k.frontZlecony && j == k.front) {
            k.frontZlecony = true;
            zlec(i, Praca::front, nowe);
        }
        if (k.brakuje == 0 && zapisKazdej_) zlec(i, Praca::zapis, nowe);
    } else if (k.brakuje == 0) {
        if (zapisKazdej_) zlec(i, Praca::zapis, nowe);
        zlec(i, Praca::skrot, nowe);
    }
}

bool SprawdzanieWToku::wezIWykonaj() {
    while (!koniec_ && !kolejka_.empty()) {
        auto [i, p] = kolejka_.front();
        kolejka_.pop_front();
        // After a failure the loop empties the queue without doing the pieces, whose results stay
        // pominiety.
        if (blad_) {
            if (p == Praca::front) stan_[i].frontZlecony = false;
            continue;
        }
        ++wToku_;
        zamek_.unlock();
        wykonaj(i, p);
        zamek_.lock();
        --wToku_;
        if (wToku_ == 0 && kolejka_.empty()) wolne_.notify_all();
        return true;
    }
    return false;
}

// Jobs and pieces are not paired: another thread may have taken the piece this job was handed out
// for, yet the job must still lower the count the destructor waits on.
void SprawdzanieWToku::jedno() {
    Trzymaj l(zamek_);
    wezIWykonaj();
    --wypuszczone_;
    wolne_.notify_all();
}

void SprawdzanieWToku::pracuj() {
    Trzymaj l(zamek_);
    for (;;) {
        if (wezIWykonaj()) continue;
        // An empty queue is not enough to return: pieces under way have yet to record the results
        // that dokoncz collects.
        if (koniec_ || wToku_ == 0) return;
        l.czekaj(wolne_);
    }
}

void SprawdzanieWToku::wykonaj(std::size_t i, Praca p) {
    const Sprawdzana& kopia = kopie_[i];
    if (p == Praca::front) {
        dalej(i);
    } else if (p == Praca::zapis) {
        const bool ok = ::fsync(kopia.uchwyt) == 0;
        // Taken right after fsync, before locking can alter errno, and kept only when the flush
        // failed.
        const Blad b = bladSystemu(Czynnosc::zapis);
        Trzymaj l(zamek_);
        Sprawdzenie& w = stan_[i].wynik;
        w.zapis = ok ? Sprawdzenie::dobry : Sprawdzenie::zly;
        if (!ok) {
            w.bladZapisu = b;
            blad_ = true;
        }
    } else {
        // A stopped read gives an empty text, which does not match the digest, so the copy counts
        // as failed and gets no permission bits.
        const bool zgodny = skrotKopii(kopia.uchwyt, this) == kopia.plik->sha;
        std::optional<Slad> slad;
        if (zgodny) slad = nadajTrybISlad(kopia.uchwyt, kopia.tryb);
        Trzymaj l(zamek_);
        wynikSkrotu(i, zgodny, slad);
    }
}

void SprawdzanieWToku::dalej(std::size_t i) {
    const Sprawdzana& kopia = kopie_[i];
    Kopia& k = stan_[i];
    std::vector<unsigned char> bufor;
    Trzymaj l(zamek_);
    for (;;) {
        // With written marks 1 1 0 1 and the front at 0, this stops at 2: the first two chunks are
        // hashed in one read and the fourth waits for the third.
        std::size_t koniec = k.front;
        while (koniec < k.zapisane.size() && k.zapisane[koniec]) ++koniec;
        if (koniec == k.front && koniec < k.zapisane.size()) {
            k.frontZlecony = false;  // the next chunk written at the front queues it again
            return;
        }
        // The flag frontZlecony stays set here, so no later chunk queues this copy's front again.
        if (blad_) return;
        const std::size_t od = k.front;
        l.pusc();
        bool ok = true;
        std::optional<Slad> slad;
        if (od < koniec) {
            // For chunks of 1000 bytes, od 1 and koniec 3 give offset 1000 and length 2000 + 1000
            // - 1000 = 2000.
            const std::int64_t poczatek = k.poczatki[od];
            const std::int64_t dlugosc =
                k.poczatki[koniec - 1] + kopia.plik->kawalki[koniec - 1].ile - poczatek;
            ok = dodajZakres(*k.skrot, kopia.uchwyt, poczatek, dlugosc, bufor, this);
        }
        const bool calosc = ok && koniec == k.zapisane.size();
        if (calosc) {
            // Every chunk is in: the digest is complete, and the copy may be no longer than that.
            ok = k.skrot->koniec() == kopia.plik->sha;
            if (ok) {
                slad = nadajTrybISlad(kopia.uchwyt, kopia.tryb);
                ok = slad && slad->ile == kopia.plik->ile;
            }
        }
        l.wez();
        if (!ok || calosc) {
            wynikSkrotu(i, ok, slad);
            return;
        }
        // Moved only with the lock held again, since oznacz compares it; chunks marked during the
        // hashing are found by the next turn.
        k.front = koniec;
    }
}

void SprawdzanieWToku::wynikSkrotu(std::size_t i, bool zgodny, std::optional<Slad> slad) {
    Sprawdzenie& w = stan_[i].wynik;
    w.skrot = zgodny ? Sprawdzenie::dobry : Sprawdzenie::zly;
    w.slad = slad;
    if (!zgodny) {
        blad_ = true;
        return;
    }
    if (postep_) {
        postep_->dodaj(kopie_[i].plik->ile);
    } else {
        sprawdzone_ += kopie_[i].plik->ile;
    }
}

std::vector<Sprawdzenie> SprawdzanieWToku::dokoncz(Postep& postep) {
    {
        Trzymaj l(zamek_);
        // Copies of 3000 and 500 bytes verified earlier are passed on here as 3500; from now on
        // wynikSkrotu reports directly, and the shared lock keeps a length from being counted
        // twice or missed.
        postep_ = &postep;
        postep.dodaj(sprawdzone_);
        sprawdzone_ = 0;
    }
    pracuj();
    Trzymaj l(zamek_);
    std::vector<Sprawdzenie> wyniki;
    wyniki.reserve(stan_.size());
    for (const auto& k : stan_) wyniki.push_back(k.wynik);
    return wyniki;
}

}  // namespace zimbrel
