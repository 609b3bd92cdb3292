#include "engine/pula.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>

#include "engine/obiekt.h"
#include "engine/zapisy_w_toku.h"
#include "release/uklad_magazynu.h"
#include "shared/blad.h"
#include "shared/log.h"
#include "shared/zamek.h"

namespace zimbrel {
namespace {

// Requests in flight, at most: enough to fill a link with delay (200 Mbit/s over 40 ms) with
// chunks of a few KiB, over HTTP/2 streams or the queue of the client's 10 connections per host.
constexpr int kWRuchuNajwiecej = 512;
// Over plain http, where each request takes a connection of its own: enough to keep the
// client's 10 connections busy; more would only wait inside the client, at a cost on every
// turn of its lane.
constexpr int kWRuchuBezWspolnych = 32;
// A run starts with this many in flight, and falls back to it once a pass has failed: what the
// host's connections carry at once, so that a failing task's next pass is sent at once.
constexpr int kNaPoczatek = 8;
// Tasks that go on with further passes after a failed one, at once: the chunk rules' eight
// workers, so a failing server costs no more log lines than theirs.
constexpr int kPonawianychNajwiecej = 8;
constexpr int kProb = 3;
constexpr std::int64_t kPrzebiegow = 6;
// Chunk bytes (packed and plain) the tasks in flight may hold together; one task larger than
// this runs when no other holds any.
constexpr std::int64_t kPamieciWRuchu = std::int64_t{32} << 20;

// Memory a task holds while it runs: the packed answer and the unpacked bytes.
std::int64_t kosztZadania(const Zadanie& z) {
    return rozmiarPobrania(z.k) + (z.k.spakowane > 0 ? z.k.ile : 0);
}

// What a worker made of a body.
enum class Skutek { zapisany, uszkodzony, bladZapisu };

// The download: the feeder's loop on the calling thread, the transport's results and the
// workers' coming back to it as events under `zamek_`.
class Pula : public Siec::Odbiorca {
  public:
    Pula(const std::vector<Zadanie>& kolejka, Siec& siec, Postep& postep, Wykonawca& wykonawca,
         const std::function<void(const Zadanie&)>& zapisany, int wRuchu)
        : kolejka_(kolejka),
          siec_(siec),
          postep_(postep),
          wykonawca_(wykonawca),
          zapisany_(zapisany),
          stan_(kolejka.size()),
          najwiecej_(siec.wspolnePolaczenia() ? kWRuchuNajwiecej : kWRuchuBezWspolnych),
          dozwolone_(std::clamp(wRuchu, kNaPoczatek, najwiecej_)) {}

    // The requests allowed in flight at the end.
    int dozwolone() BEZ(zamek_) {
        Trzymaj t(zamek_);
        return dozwolone_;
    }

    // Runs the download to its end; true when every task was written.
    bool prowadz() BEZ(zamek_);

    // A body goes to the feeder. A failure is handled here, on the lane, with its requests and
    // withdrawals sent under the lock: when it ends a pass, the requests taken back are out
    // before the lane may give them the connection it freed.
    void odebrano(Siec::Odpowiedz o) override BEZ(zamek_) {
        Trzymaj t(zamek_);
        if (o.tresc || o.wycofana) {
            zdarzenia_.push_back(Zdarzenie{std::move(o), {}, false});
            t.pusc();
            zmiana_.notify_one();
            return;
        }
        if (zamkniete_ || koniec()) return;
        Dzialania d;
        odpowiedz(std::move(o), d);
        if (!stop_ && siec_.stop()) stop_ = true;
        if (koniec()) {
            zmiana_.notify_one();
            return;
        }
        for (auto& z : d.wyslij) siec_.wyslij(*this, std::move(z));
        if (!d.wycofaj.empty()) siec_.wycofaj(*this, d.wycofaj);
    }

  private:
    // The course of one task.
    struct StanZadania {
        int proba = 0;               // attempts that gave damaged data
        std::int64_t przebieg = 0;   // pass of the current attempt
        std::int64_t j = 0;          // addresses tried in this pass
        std::int64_t start = 0;      // the address the pass began at
        std::string blad;            // the pass's failure text so far
        std::uint64_t znacznik = 0;  // its request in flight; 0: none
        std::uint32_t pokolenie = 0;
        bool ponawiane = false;  // one of the tasks allowed further passes
    };
    // A result of the transport (`odpowiedz`), or of a worker (`praca` set).
    struct Zdarzenie {
        Siec::Odpowiedz odpowiedz;
        Skutek wynik = Skutek::zapisany;
        bool praca = false;
        std::size_t i = 0;  // the task, for a worker's result
    };
    // What the feeder does once it has let go of its lock.
    struct Dzialania {
        std::vector<Siec::Zlecenie> wyslij;
        std::vector<std::pair<std::size_t, std::string>> przetworz;  // task and body
        std::vector<std::uint64_t> wycofaj;
    };

    static std::uint64_t znacznik(std::size_t i, std::uint32_t pokolenie) {
        return (static_cast<std::uint64_t>(i) << 32) | pokolenie;
    }
    static std::size_t ktore(std::uint64_t znacznik) {
        return static_cast<std::size_t>(znacznik >> 32);
    }

    // Sends the request of task `i`'s current try: the address after those tried in its pass,
    // else the one `dobry` names, after `zwloka`.
    void wyslij(std::size_t i, std::chrono::milliseconds zwloka, Dzialania& d) WYMAGA(zamek_);
    // Starts further tasks while the rules allow.
    void przyjmij(Dzialania& d) WYMAGA(zamek_);
    // Ends the part of task `i` in flight: its memory and its place.
    void zwolnij(std::size_t i) WYMAGA(zamek_);
    // Handles one event.
    void obsluz(Zdarzenie z, Dzialania& d) WYMAGA(zamek_);
    void odpowiedz(Siec::Odpowiedz o, Dzialania& d) WYMAGA(zamek_);
    void wynikPracy(std::size_t i, Skutek w, Dzialania& d) WYMAGA(zamek_);
    // A pass of task `i` failed: logs it and goes on, or puts the task back.
    void przebiegNieudany(std::size_t i, Dzialania& d) WYMAGA(zamek_);
    // True once nothing more is to be started: every task done, one failed, or a stop.
    bool koniec() const WYMAGA(zamek_);
    // Carries out `d`, not under the lock.
    void wykonaj(Dzialania& d) BEZ(zamek_);
    // Unpacks, checks and writes the body of task `i` from address `skad`; on a worker.
    void przetworz(std::size_t i, std::string dane) BEZ(zamek_);

    const std::vector<Zadanie>& kolejka_;
    Siec& siec_;
    Postep& postep_;
    Wykonawca& wykonawca_;
    const std::function<void(const Zadanie&)>& zapisany_;
    ZapisyWToku zapisy_;

    Zamek zamek_;
    std::condition_variable zmiana_;  // an event came
    std::vector<StanZadania> stan_ STRZEZONE(zamek_);
    std::deque<Zdarzenie> zdarzenia_ STRZEZONE(zamek_);
    std::deque<std::size_t> zwrocone_ STRZEZONE(zamek_);  // taken back, to start again first
    std::size_t nastepny_ STRZEZONE(zamek_) = 0;          // the next task never started
    std::size_t zrobione_ STRZEZONE(zamek_) = 0;
    std::int64_t wUzyciu_ STRZEZONE(zamek_) = 0;  // chunk bytes the tasks in flight hold
    int wRuchu_ STRZEZONE(zamek_) = 0;            // tasks in flight
    const int najwiecej_;                         // in flight at most
    int dozwolone_ STRZEZONE(zamek_);
    int ponawianych_ STRZEZONE(zamek_) = 0;
    std::size_t wPracy_ STRZEZONE(zamek_) = 0;  // bodies handed to the workers, not yet done
    bool ok_ STRZEZONE(zamek_) = true;
    bool stop_ STRZEZONE(zamek_) = false;
    bool zamkniete_ STRZEZONE(zamek_) = false;  // the feeder has left its loop
};

bool Pula::koniec() const {
    return !ok_ || stop_ || zrobione_ == kolejka_.size();
}

void Pula::wyslij(std::size_t i, std::chrono::milliseconds zwloka, Dzialania& d) {
    StanZadania& s = stan_[i];
    const Kawalek& k = kolejka_[i].k;
    const auto n = static_cast<std::int64_t>(siec_.adresy.size());
    s.znacznik = znacznik(i, ++s.pokolenie);
    const std::int64_t adres = s.j == 0 || n == 0 ? -1 : (s.start + s.j) % n;
    d.wyslij.push_back(
        Siec::Zlecenie{sciezkaKawalka(k), rozmiarPobrania(k), adres, zwloka, s.znacznik});
}

void Pula::przyjmij(Dzialania& d) {
    while (!koniec() && wRuchu_ < dozwolone_) {
        const bool zwrocony = !zwrocone_.empty();
        if (!zwrocony && nastepny_ >= kolejka_.size()) return;
        const std::size_t i = zwrocony ? zwrocone_.front() : nastepny_;
        const std::int64_t koszt = kosztZadania(kolejka_[i]);
        if (wUzyciu_ > 0 && wUzyciu_ + koszt > kPamieciWRuchu) return;
        if (zwrocony) {
            zwrocone_.pop_front();
        } else {
            ++nastepny_;
        }
        wUzyciu_ += koszt;
        ++wRuchu_;
        wyslij(i, std::chrono::milliseconds(0), d);
    }
}

void Pula::zwolnij(std::size_t i) {
    wUzyciu_ -= kosztZadania(kolejka_[i]);
    --wRuchu_;
    StanZadania& s = stan_[i];
    s.znacznik = 0;
    if (s.ponawiane) {
        s.ponawiane = false;
        --ponawianych_;
    }
}

void Pula::obsluz(Zdarzenie z, Dzialania& d) {
    if (z.praca) {
        --wPracy_;
        wynikPracy(z.i, z.wynik, d);
    } else {
        odpowiedz(std::move(z.odpowiedz), d);
    }
}

void Pula::odpowiedz(Siec::Odpowiedz o, Dzialania& d) {
    const std::size_t i = ktore(o.znacznik);
    if (i >= stan_.size() || stan_[i].znacznik != o.znacznik) return;  // given up before
    StanZadania& s = stan_[i];
    if (o.wycofana) {
        // Only tasks that are not going on with passes are taken back: back in the queue first.
        zwolnij(i);
        zwrocone_.push_front(i);
        return;
    }
    if (s.j == 0) s.start = o.adres;
    if (siec_.stop()) {
        stop_ = true;
        return;
    }
    if (o.tresc) {
        siec_.dostarczyl(o.adres);
        s.znacznik = 0;
        s.start = o.adres;  // the worker reports damage against this address
        ++wPracy_;
        d.przetworz.emplace_back(i, std::move(*o.tresc));
        return;
    }
    s.blad = std::move(o.blad);
    if (++s.j < static_cast<std::int64_t>(siec_.adresy.size())) {
        wyslij(i, std::chrono::milliseconds(0), d);
        return;
    }
    przebiegNieudany(i, d);
}

void Pula::przebiegNieudany(std::size_t i, Dzialania& d) {
    StanZadania& s = stan_[i];
    if (!s.ponawiane && ponawianych_ >= kPonawianychNajwiecej) {
        // Enough tasks are already finding out whether the server still answers: this one
        // waits in the queue, its pass not counted.
        zwolnij(i);
        s.j = 0;
        s.blad.clear();
        zwrocone_.push_front(i);
        return;
    }
    if (!s.ponawiane) {
        s.ponawiane = true;
        ++ponawianych_;
    }
    if (!s.blad.empty()) loguj(s.blad);
    if (dozwolone_ > kNaPoczatek) dozwolone_ = kNaPoczatek;
    if (wRuchu_ > dozwolone_) {
        // Requests not yet on a connection come back, so the next passes get one at once.
        for (const StanZadania& inne : stan_) {
            if (inne.znacznik != 0 && !inne.ponawiane) d.wycofaj.push_back(inne.znacznik);
        }
    }
    s.j = 0;
    s.blad.clear();
    if (++s.przebieg < kPrzebiegow) {
        wyslij(i, siec_.pauza(s.przebieg - 1), d);
        return;
    }
    ok_ = false;  // nothing could be fetched
}

void Pula::wynikPracy(std::size_t i, Skutek w, Dzialania& d) {
    StanZadania& s = stan_[i];
    if (w == Skutek::zapisany) {
        zwolnij(i);
        ++zrobione_;
        if (dozwolone_ < najwiecej_) ++dozwolone_;
        return;
    }
    if (w == Skutek::uszkodzony && ++s.proba < kProb && !koniec()) {
        s.przebieg = 0;
        s.j = 0;
        s.blad.clear();
        wyslij(i, std::chrono::milliseconds(0), d);
        return;
    }
    zwolnij(i);
    ok_ = false;
}

void Pula::wykonaj(Dzialania& d) {
    for (auto& z : d.wyslij) siec_.wyslij(*this, std::move(z));
    if (!d.wycofaj.empty()) siec_.wycofaj(*this, d.wycofaj);
    for (auto& [i, dane] : d.przetworz) {
        wykonawca_.zlec(
            [this, i = i, dane = std::move(dane)]() mutable { przetworz(i, std::move(dane)); });
    }
    d = Dzialania{};
}

void Pula::przetworz(std::size_t i, std::string dane) {
    const Zadanie& z = kolejka_[i];
    std::int64_t skad = 0;
    bool dalej = true;
    {
        Trzymaj t(zamek_);
        skad = stan_[i].start;
        dalej = ok_ && !stop_;
    }
    Skutek w = Skutek::bladZapisu;
    if (dalej) {
        auto czyste = sprawdzObiekt(std::move(dane), z.k);
        if (!czyste) {
            loguj("uszkodzony kawałek " + z.k.sha.hex());
            siec_.uszkodzony(skad);
            w = Skutek::uszkodzony;
        } else if (auto zapis = zapiszNaMiejscu(z.uchwyt, z.miejsce, *czyste); !zapis) {
            loguj(tekstBledu(zapis.blad()));
        } else {
            zapisy_.dodaj(z.uchwyt, z.miejsce, static_cast<std::int64_t>(czyste->size()));
            postep_.dodaj(rozmiarPobrania(z.k));
            if (zapisany_) zapisany_(z);
            w = Skutek::zapisany;
        }
    }
    {
        Trzymaj t(zamek_);
        Zdarzenie zd;
        zd.praca = true;
        zd.i = i;
        zd.wynik = w;  // left unwritten after the end: bladZapisu, which changes nothing then
        zdarzenia_.push_back(std::move(zd));
        // Woken under the lock: the feeder may end, and with it the pool, once it has this.
        zmiana_.notify_one();
    }
}

bool Pula::prowadz() {
    if (siec_.adresy.empty() || siec_.stop()) return false;
    Dzialania d;
    {
        Trzymaj t(zamek_);
        stop_ = siec_.stop();
        przyjmij(d);
    }
    for (;;) {
        wykonaj(d);
        Trzymaj t(zamek_);
        while (zdarzenia_.empty() && !koniec()) t.czekaj(zmiana_);
        while (!zdarzenia_.empty()) {
            Zdarzenie z = std::move(zdarzenia_.front());
            zdarzenia_.pop_front();
            obsluz(std::move(z), d);
        }
        if (!stop_ && siec_.stop()) stop_ = true;
        if (koniec()) {
            zamkniete_ = true;
            break;
        }
        przyjmij(d);
    }
    // Nothing new goes out; what is in flight is given up, what the workers hold is let finish.
    d.wyslij.clear();
    d.wycofaj.clear();
    wykonaj(d);
    siec_.porzucWszystkie(*this);
    Trzymaj t(zamek_);
    while (wPracy_ > 0) {
        while (zdarzenia_.empty()) t.czekaj(zmiana_);
        while (!zdarzenia_.empty()) {
            Zdarzenie z = std::move(zdarzenia_.front());
            zdarzenia_.pop_front();
            if (z.praca) {
                --wPracy_;
                if (z.wynik == Skutek::zapisany) ++zrobione_;
            }
        }
    }
    zapisy_.wyslij();
    return zrobione_ == kolejka_.size();
}

}  // namespace

bool pobierzKolejke(const std::vector<Zadanie>& kolejka, Siec& siec, Postep& postep,
                    Wykonawca& wykonawca, Rozped& rozped,
                    const std::function<void(const Zadanie&)>& zapisany) {
    if (kolejka.empty()) return true;
    Pula pula(kolejka, siec, postep, wykonawca, zapisany, rozped.wRuchu);
    const bool ok = pula.prowadz();
    rozped.wRuchu = ok ? pula.dozwolone() : Rozped{}.wRuchu;
    return ok;
}

bool pobierzKolejke(const std::vector<Zadanie>& kolejka, Siec& siec, Postep& postep,
                    Wykonawca& wykonawca, const std::function<void(const Zadanie&)>& zapisany) {
    Rozped rozped;
    return pobierzKolejke(kolejka, siec, postep, wykonawca, rozped, zapisany);
}

bool pobierzKolejke(const std::vector<Zadanie>& kolejka, Siec& siec, Postep& postep,
                    const std::function<void(const Zadanie&)>& zapisany) {
    Wykonawca wykonawca(rdzenie());
    return pobierzKolejke(kolejka, siec, postep, wykonawca, zapisany);
}

}  // namespace zimbrel
