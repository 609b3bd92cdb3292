// A server that goes away in the middle of a download: it answers the first chunks, then holds
// every further request without a word, or resets every connection. The run must give up within
// the time one chunk takes to fail all its passes, whatever the number of chunks queued or of
// requests in flight, write no more failure lines than a few tasks could, and keep its own log.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "tests/niezawodnosc/w_procesie.h"
#include "tests/serwery/serwer_usterek.h"
#include "tests/wspolne/linie_logu.h"

namespace zimbrel {
namespace {

using namespace testy;
using Zegar = std::chrono::steady_clock;

struct Odejscie {
    const char* nazwa;
    int kawalkow;    // new chunks the update needs
    int odpowiedzi;  // chunk requests answered before the server goes away
    bool zrywa;      // resets every connection, rather than holding the request silently
};

void PrintTo(const Odejscie& o, std::ostream* os) {
    *os << o.nazwa;
}

// The log's lines that say a request failed: the last failure of a pass.
int linieBledow(const std::string& log) {
    int n = 0;
    std::istringstream we(log);
    for (std::string l; std::getline(we, l);) {
        n += l.find(": curl ") != std::string::npos || l.find(": odpowiedź ") != std::string::npos;
    }
    return n;
}

class SerwerOdchodzi : public WProcesie, public ::testing::WithParamInterface<Odejscie> {
  protected:
    void SetUp() override {
        WProcesie::SetUp();
        if (!gotowe()) return;
        ustawienia.siec.sekundyBezDanych = 1;
        ustawienia.siec.krokPauzy = std::chrono::milliseconds(10);
        ASSERT_EQ(aktualizuj({w.nginx->adresHttps()}, ustawienia), Stan::gotowe);
        // Release 2: release 1 and many small files, a chunk each.
        const std::string zrodlo = w.tmp / "zrodloN";
        kopiujDrzewo(w.zrodlo1, zrodlo, false);
        for (int i = 0; i < GetParam().kawalkow; ++i) {
            polozPlik(zrodlo + "/liczne/plik" + std::to_string(i), losowe(3000, 1000 + i));
        }
        ASSERT_EQ(w.wydajZ(zrodlo, 2), "");
    }
};

TEST_P(SerwerOdchodzi, TheRunGivesUpInBoundedTimeAndKeepsItsLog) {
    const Odejscie& o = GetParam();
    SerwerUsterek s;
    ASSERT_TRUE(s.dziala());
    for (const auto& [p, t] : plikiFolderu(w.magazyn)) s.ustaw("/" + p, Odpowiedz::zwykla(200, t));
    Odpowiedz potem = Odpowiedz::zerwana();
    if (!o.zrywa) {
        potem = Odpowiedz::zwykla(200, "");
        potem.zwlokaMs = 600000;  // accepted and read, never answered
    }
    s.potem("/k/", o.odpowiedzi, potem);

    const auto start = Zegar::now();
    Stan stan = aktualizuj({s.adres()}, ustawienia);
    const double sekundy = std::chrono::duration<double>(Zegar::now() - start).count();
    EXPECT_EQ(stan, Stan::brakSieci) << nazwaStanu(stan);

    // One task failing all its 6 passes: a silence (or a reset) each, and the pauses.
    const double pauzy = 0.01 * (5 + 10 + 20 + 40 + 80);
    const double jednoZadanie = (o.zrywa ? 0.0 : 6.0 * 1.0) + pauzy;
    EXPECT_LT(sekundy, jednoZadanie + 4.0);
    const std::string l = log();
    EXPECT_LE(linieBledow(l), 8 * 6);
    EXPECT_LT(l.size(), 300000u);
    EXPECT_EQ(ileLiniiLogu(l, "wydanie 2: plików "), 1);
    wydanie1Cale();

    EXPECT_EQ(aktualizuj({w.nginx->adresHttps()}, ustawienia), Stan::gotowe);
    EXPECT_EQ(roznice(plikiGry(dane), plikiFolderu(w.tmp / "zrodloN")), "");

    Wyniki tabela(std::string("serwer-odchodzi-") + o.nazwa);
    std::ostringstream co, wynik;
    co << "server goes away mid-download (" << (o.zrywa ? "resets every connection" : "silent")
       << ") after " << o.odpowiedzi << " of " << o.kawalkow << " chunks";
    wynik.precision(1);
    wynik << std::fixed << "held: brakSieci after " << sekundy << " s (one task's passes "
          << jednoZadanie << " s), " << linieBledow(l)
          << " failure lines, log kept; next sound run complete";
    tabela.wiersz("Server fault", co.str(), 1, wynik.str());
    if (!HasFailure()) tabela.zapisz();
}

INSTANTIATE_TEST_SUITE_P(Odejscia, SerwerOdchodzi,
                         ::testing::Values(Odejscie{"Silent50", 50, 20, false},
                                           Odejscie{"Silent500", 500, 400, false},
                                           Odejscie{"Reset50", 50, 20, true},
                                           Odejscie{"Reset500", 500, 400, true}),
                         [](const auto& i) { return std::string(i.param.nazwa); });

}  // namespace
}  // namespace zimbrel
