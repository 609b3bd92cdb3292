// Crash consistency: the driver is killed with SIGKILL at points spread over a whole update,
// chosen by a seeded schedule, and the game folder is checked after each kill, without network
// and after a run that completes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "tests/niezawodnosc/stanowisko.h"

namespace zimbrel {
namespace {

using namespace testy;

// Where a killed run may have left a path: the old content, the new content, or nothing where
// one of the versions has no such file.
std::string posrednieBledy(const std::map<std::string, std::string>& gra,
                           const std::map<std::string, std::string>& stare,
                           const std::map<std::string, std::string>& nowe) {
    // Only paths known to one of the two releases are judged. A file in `gra` that neither release
    // has adds no error here; the exact comparison with `nowe` after the completing run catches
    // it.
    std::set<std::string> sciezki;
    for (const auto& [p, t] : stare) sciezki.insert(p);
    for (const auto& [p, t] : nowe) sciezki.insert(p);
    std::string bledy;
    for (const auto& p : sciezki) {
        auto s = stare.find(p), n = nowe.find(p), g = gra.find(p);
        if (g == gra.end()) {
            // A missing path is an error only when both releases have it. A file that only the new
            // release has may not be there yet, and one that only the old release has may already
            // be gone.
            if (s != stare.end() && n != nowe.end()) bledy += p + " missing; ";
            continue;
        }
        // The end checks come first because a path may be in one map only; such a file can then
        // match just the release that has it.
        bool jakStary = s != stare.end() && s->second == g->second;
        bool jakNowy = n != nowe.end() && n->second == g->second;
        if (!jakStary && !jakNowy) bledy += p + " is neither version; ";
    }
    return bledy;
}

// The installed release 1 in `w.wzor` is the template for every trial: a test copies it and runs
// the driver on the copy, which makes that run a whole update from release 1 to release 2.
class Zabijanie : public ZDwomaWydaniami {
  protected:
    void SetUp() override {
        ZDwomaWydaniami::SetUp();
        if (!gotowe()) return;
        spisStary = w.tekstSpisu();
        // This run must come before release 2 is published, since the template has to hold release
        // 1.
        auto r = uruchomSterownik(w.wzor, w.nginx->adresHttps(), w.nginx->plikCA());
        ASSERT_EQ(r.stan, "gotowe");
        ASSERT_EQ(roznice(plikiGry(w.wzor), plikiFolderu(w.zrodlo1)), "");
        ASSERT_EQ(w.wydajZ(w.zrodlo2, 2), "");
        spisNowy = w.tekstSpisu();
        stare = plikiFolderu(w.zrodlo1);
        nowe = plikiFolderu(w.zrodlo2);
    }

    // The manifest texts tell which release a folder's saved `.spis` belongs to; the maps give
    // that release's expected content for each path.
    std::string spisStary, spisNowy;
    std::map<std::string, std::string> stare, nowe;
};

// What one kill trial found.
struct Proba {
    bool zabity = false;
    bool drugiZabity = false;
    std::string przed;  // the file call it died before, for counted kills
    std::string bezSieci;
    // Problems found on a worker thread are gathered here as text and asserted after the threads
    // are joined; empty means that the trial held.
    std::string bledy;
    int pozostalosci = 0;  // temporary state copies left beside the state files
};

TEST_F(Zabijanie, KilledAnywhereTheGameIsOldOrNewAndTheNextRunCompletes) {
    std::string licznik = w.tmp / "licznik";
    std::string wzorzec = w.tmp / "pomiar";
    kopiujDrzewo(w.wzor, wzorzec, true);
    const std::vector<std::string> srodowisko = srodowiskoZabojcy();

    // An unkilled run measures the whole update: its duration and its file calls.
    std::vector<std::string> liczace = srodowisko;
    // The counter is written when the process exits normally, so only a run that nobody kills can
    // supply it.
    liczace.push_back("ZIMBREL_ZABIJ_LICZ=" + licznik);
    Sterownik pomiar(wzorzec, w.nginx->adresHttps(), w.nginx->plikCA(), liczace);
    auto r = pomiar.czekaj();
    ASSERT_EQ(r.stan, "gotowe");
    ASSERT_EQ(roznice(plikiGry(wzorzec), nowe), "");
    double czas = pomiar.czas().count();
    long wywolan = std::atol(czytajPlik(licznik).c_str());
    // A missing or unreadable count becomes 0 through atol and stops the test here. The draws
    // below also need an upper bound of at least 1.
    ASSERT_GT(wywolan, 50) << "the preloaded counter saw too few file calls";

    int prob = 120;
    if (const char* z = std::getenv("ZIMBREL_ZABICIA")) prob = std::max(1, std::atoi(z));
    std::printf("an unkilled update: %.3f s, %ld file calls\n", czas, wywolan);
    unsigned ziarno = 20261231;
    if (const char* z = std::getenv("ZIMBREL_ZIARNO")) ziarno = static_cast<unsigned>(std::atol(z));
    std::mt19937 los(ziarno);
    // All plans are drawn before the threads start, so the order in which trials happen to run
    // cannot change what each of them does, and `los` needs no lock.
    struct Plan {
        bool liczony;
        long przed;
        double czesc;  // of an unkilled run's duration, for a kill after a delay
        bool drugi;
        long przedDrugim;
        bool czasyStare;
    };
    std::vector<Plan> plany;
    for (int i = 0; i < prob; ++i) {
        Plan p{};
        // Even trials are killed at a counted call and odd ones after a delay: 120 trials give 60
        // of each.
        p.liczony = i % 2 == 0;
        p.przed = std::uniform_int_distribution<long>(1, wywolan)(los);
        p.czesc = std::uniform_real_distribution<double>(0, 1)(los);
        p.drugi = los() % 4 == 0;
        p.przedDrugim = std::uniform_int_distribution<long>(1, wywolan)(los);
        p.czasyStare = los() % 4 != 0;  // else every file is verified by digest first
        plany.push_back(p);
    }

    // Runs on several threads at once. It only reads the plans and the expected contents, and
    // writes to paths that carry its own number, so trials do not disturb each other's folders.
    auto sprobuj = [&](int i) {
        const Plan& p = plany[i];
        Proba wynik;
        std::string dane = w.tmp / ("proba" + std::to_string(i));
        kopiujDrzewo(w.wzor, dane, p.czasyStare);
        // A run that makes fewer than `k` counted calls is never killed and simply finishes. This
        // can happen when an earlier kill has left less work than the measured update had.
        auto zabijPrzed = [&](long k, const std::string& slad) {
            std::vector<std::string> e = srodowisko;
            e.push_back("ZIMBREL_ZABIJ_PRZED=" + std::to_string(k));
            e.push_back("ZIMBREL_ZABIJ_SLAD=" + slad);
            Sterownik s(dane, w.nginx->adresHttps(), w.nginx->plikCA(), e);
            return s.czekaj();
        };
        std::string slad = dane + ".slad";
        if (p.liczony) {
            auto k = zabijPrzed(p.przed, slad);
            wynik.zabity = k.zabity;
            // Read now because a second kill writes its call name to the same file.
            wynik.przed = czytajPlik(slad);
        } else {
            // The delay is a part of an unkilled run made just before on a copy of the same
            // folder: measured under the load the trial itself runs in, it falls inside the run.
            const std::string miara = dane + ".miara";
            kopiujDrzewo(w.wzor, miara, p.czasyStare);
            Sterownik m(miara, w.nginx->adresHttps(), w.nginx->plikCA());
            m.czekaj();
            fs::remove_all(miara);
            Sterownik s(dane, w.nginx->adresHttps(), w.nginx->plikCA());
            // With `czesc` 0.25 and a measured run of 2 s, the kill comes 0.5 s after the start.
            std::this_thread::sleep_for(p.czesc * m.czas());
            wynik.zabity = s.zabij();
            s.czekaj();
        }
        auto sprawdz = [&](const std::string& kiedy) {
            std::string b = posrednieBledy(plikiGry(dane), stare, nowe);
            if (!b.empty()) wynik.bledy += kiedy + ": " + b;
        };
        sprawdz("after the kill");
        // The second kill strikes the run that is recovering from the first one, so it starts from
        // a folder that may be half updated.
        if (p.drugi) {
            wynik.drugiZabity = zabijPrzed(p.przedDrugim, slad).zabity;
            sprawdz("after the second kill");
        }

        // Without network the game is either reported unplayable or intact as the state says.
        auto przed = plikiFolderu(dane + "/gra");
        // This has to come before the run with network, which would complete the update and hide
        // what the kill left.
        auto bez = uruchomSterownik(dane, bezSerwera.adres(), w.nginx->plikCA());
        wynik.bezSieci = bez.stan;
        if (bez.stan == "brakSieciAleMozna") {
            std::string spis = czytajPlik(dane + "/gra/.spis");
            // The saved manifest decides which release the folder claims to hold, and the files
            // are then held to that release alone, more strictly than in `sprawdz`, which accepts
            // a mix of old and new files.
            const auto* wersja = spis == spisStary ? &stare : spis == spisNowy ? &nowe : nullptr;
            auto gra = plikiGry(dane);
            if (!wersja) {
                wynik.bledy += "playable without network, but the manifest is neither; ";
            } else {
                // Only the files of the claimed release are compared, so extra files, such as ones
                // already added for the new release while the old manifest stands, are no error.
                for (const auto& [sciezka, tresc] : *wersja) {
                    auto g = gra.find(sciezka);
                    if (g == gra.end() || g->second != tresc) {
                        wynik.bledy += "playable without network, but " + sciezka + " differs; ";
                    }
                }
            }
        } else if (bez.stan != "brakSieci") {
            wynik.bledy += "without network: " + bez.stan + "; ";
        }
        if (plikiFolderu(dane + "/gra") != przed) wynik.bledy += "the run without network wrote; ";

        auto dalej = uruchomSterownik(dane, w.nginx->adresHttps(), w.nginx->plikCA());
        if (dalej.stan != "gotowe") wynik.bledy += "the next run ended " + dalej.stan + "; ";
        // The maps must be equal, so a leftover file of the old release fails here as well as a
        // missing or changed one.
        if (plikiGry(dane) != nowe) wynik.bledy += "after the next run the game differs; ";
        if (czytajPlik(dane + "/gra/.spis") != spisNowy) wynik.bledy += "wrong manifest saved; ";
        for (const auto& [sciezka, t] : plikiFolderu(dane + "/gra")) {
            if (sciezka.starts_with(".spis.") || sciezka.starts_with(".stan.")) {
                ++wynik.pozostalosci;
            }
        }
        fs::remove_all(dane);
        return wynik;
    };

    // Sized in advance, so each thread writes only to the elements whose numbers it took and no
    // lock is needed.
    std::vector<Proba> wyniki(prob);
    std::atomic<int> nastepna{0};
    std::vector<std::thread> watki;
    // hardware_concurrency may return 0 when the count is unknown, which gives 2 threads here; 16
    // cores give 8.
    unsigned ile = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    for (unsigned t = 0; t < ile; ++t) {
        watki.emplace_back([&] {
            // The atomic increment hands out each trial number once; a thread stops when the
            // number it gets reaches `prob`.
            for (int i; (i = nastepna++) < prob;) wyniki[i] = sprobuj(i);
        });
    }
    for (auto& t : watki) t.join();

    int zabitych = 0, liczonych = 0, poCzasie = 0, zdrowychBezSieci = 0, pozostalosci = 0;
    std::map<std::string, int> przedWywolaniem;
    for (int i = 0; i < prob; ++i) {
        const auto& x = wyniki[i];
        EXPECT_EQ(x.bledy, "") << "trial " << i << " (seed " << ziarno << ")";
        // A trial whose process ended before the kill still has its errors reported above, but it
        // does not count in the table.
        if (!x.zabity) continue;
        ++zabitych;
        ++(plany[i].liczony ? liczonych : poCzasie);
        if (plany[i].liczony) ++przedWywolaniem[x.przed.empty() ? "?" : x.przed];
        if (x.bezSieci == "brakSieciAleMozna") ++zdrowychBezSieci;
        pozostalosci += x.pozostalosci;
    }
    // Some trials may finish before their kill, so 100 of 120 are enough; a shorter run set by
    // ZIMBREL_ZABICIA has no such minimum.
    if (prob >= 120) {
        EXPECT_GE(zabitych, 100);
    }

    int podwojnych = 0;
    for (const auto& x : wyniki) podwojnych += x.zabity && x.drugiZabity;
    std::string rozklad;
    for (const auto& [nazwa, n] : przedWywolaniem) {
        rozklad += (rozklad.empty() ? "" : ", ") + nazwa + " " + std::to_string(n);
    }
    Wyniki tabela("zabijanie");
    tabela.wiersz("Crash (SIGKILL of the update process)",
                  "kill before the k-th file call (k drawn from " + std::to_string(wywolan) +
                      " calls of a whole update; before: " + rozklad + ")",
                  liczonych, "held: every path old or new; next run complete and byte-equal");
    tabela.wiersz("Crash (SIGKILL of the update process)",
                  "kill after a delay drawn from an unkilled run's duration", poCzasie,
                  "held: every path old or new; next run complete and byte-equal");
    tabela.wiersz("Crash (SIGKILL of the update process)",
                  "kill again: the run after a kill, before its k-th file call", podwojnych,
                  "held: every path old or new; next run complete and byte-equal");
    tabela.wiersz("Crash (SIGKILL of the update process)", "run without network after the kill",
                  zabitych,
                  "held: " + std::to_string(zdrowychBezSieci) +
                      " playable and intact as recorded, the rest reported unplayable; "
                      "none reported playable while damaged");
    tabela.wiersz("Crash (SIGKILL of the update process)",
                  "temporary state copies left by a kill inside the state save", pozostalosci,
                  "harmless: never read, beside the state files");
    // The rows say "held" unconditionally, so the table is saved only when no check has failed.
    if (!HasFailure()) tabela.zapisz();
}

// Two runs on one data folder started together, as a double click does, over rounds of the
// same update; in every other round the first is killed part way. A run that reports gotowe
// leaves the new release complete, and the state the runs leave is exact.
TEST_F(Zabijanie, TwoRunsRacing) {
    const int rund = 6;
    int zabitych = 0;
    double czas = 0;
    for (int i = 0; i < rund; ++i) {
        std::string dane = w.tmp / ("wyscig" + std::to_string(i));
        kopiujDrzewo(w.wzor, dane, i % 3 != 2);
        Sterownik pierwszy(dane, w.nginx->adresHttps(), w.nginx->plikCA());
        Sterownik drugi(dane, w.nginx->adresHttps(), w.nginx->plikCA(), {}, false, 0,
                        dane + ".wyjscie2");
        bool zabij = i % 2 == 1;
        if (zabij) {
            // Rounds 1, 3 and 5 wait 1/6, 3/6 and 5/6 of `czas`. Round 0 is not killed, so a
            // duration is known before the first kill; at 3 s the waits are 0.5, 1.5 and 2.5 s.
            std::this_thread::sleep_for(czas * (i / static_cast<double>(rund)) *
                                        std::chrono::seconds(1));
            zabitych += pierwszy.zabij();
        }
        auto a = pierwszy.czekaj();
        auto b = drugi.czekaj();
        // Killed rounds are left out, as their shortened runs say nothing about a whole update.
        if (!zabij) czas = std::max({czas, pierwszy.czas().count(), drugi.czas().count()});
        std::string runda = "round " + std::to_string(i);
        // The second run is never killed, so it must succeed even when the first dies beside it.
        EXPECT_EQ(b.stan, "gotowe") << runda;
        if (!a.zabity) {
            EXPECT_EQ(a.stan, "gotowe") << runda;
        }
        EXPECT_EQ(roznice(plikiGry(dane), nowe), "") << runda;

        // The run without a server confirms that the state left by the race is accepted on its
        // own, with no chance to download a repair.
        EXPECT_EQ(uruchomSterownik(dane, bezSerwera.adres(), w.nginx->plikCA()).stan,
                  "brakSieciAleMozna")
            << runda;
        EXPECT_EQ(czytajPlik(dane + "/gra/.spis"), spisNowy) << runda;
        EXPECT_TRUE(czytajPlik(dane + "/gra/.stan").starts_with("ZBSTAN1 2 ")) << runda;
        fs::remove_all(dane);
    }
    Wyniki tabela("wyscig");
    tabela.wiersz("Crash (SIGKILL of the update process)",
                  "racing runs: two runs on one folder started together (" +
                      std::to_string(zabitych) + " with the first killed part way)",
                  rund,
                  "held: one run at a time; both gotowe (a killed one aside), the game "
                  "byte-equal; offline playable, the state exact");
    if (!HasFailure()) tabela.zapisz();
}

}  // namespace
}  // namespace zimbrel
