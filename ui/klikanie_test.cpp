/*
 * Runs the scripted press against real windows and real time: each case installs a screen,
 * schedules the press and waits past the 0.6 s delay to see which actions were recorded.
 */
#include "ui/klikanie.h"

#include <gtest/gtest.h>

#include <QTest>
#include <map>
#include <memory>
#include <vector>

#include "ui/ekrany.h"
#include "ui/okno.h"
#include "ui/pokaz_ekran.h"
#include "ui/widok.h"

namespace zimbrel {
namespace {

using Srodowisko = std::map<std::string, std::string>;
const Srodowisko klikaj{{"ZIMBREL_KLIKAJ", "1"}};

// A window, the controller's stand-in as the timer's context, and every scripted press.
struct Stanowisko {
    void pokaz(Ekran (*ekran)(), const Klikanie& klikanie) {
        pokazEkran(*o.okno, *o.widok, ekran(), [](Co) {});
        // The callback keeps `this`, so a Stanowisko must stay where it is while a timer is
        // pending.
        klikanie.zaplanuj(kontekst.get(), *o.widok, [this](Co co) { klikniete.push_back(co); });
    }

    OknoProgramu o = zbudujOkno([] {});
    std::unique_ptr<QObject> kontekst = std::make_unique<QObject>();
    std::vector<Co> klikniete;
};

TEST(Klikanie, EmptyValuePressesTheMainButtonAfterAMoment) {
    Stanowisko s;
    // The temporary Klikanie is gone before the timer fires; the timer works from its own copies.
    s.pokaz(ekranBrakSieciAleMozna, Klikanie(Srodowisko{{"ZIMBREL_KLIKAJ", ""}}));
    QTest::qWait(300);
    EXPECT_TRUE(s.klikniete.empty());
    QTest::qWait(600);
    EXPECT_EQ(s.klikniete, std::vector<Co>{Co::graj});
}

TEST(Klikanie, NothingWithoutTheVariableOrButtonsOrController) {
    Stanowisko bezZmiennej, bezGuzikow, bezKontekstu;
    bezZmiennej.pokaz(ekranBrakSieci, Klikanie(Srodowisko{}));
    bezGuzikow.pokaz(ekranSprawdzania, Klikanie(klikaj));
    bezKontekstu.pokaz(ekranBrakSieci, Klikanie(klikaj));
    // Destroying the context cancels the timer that waits on it.
    bezKontekstu.kontekst.reset();
    QTest::qWait(900);
    for (const Stanowisko* s : {&bezZmiennej, &bezGuzikow, &bezKontekstu}) {
        EXPECT_TRUE(s->klikniete.empty());
    }
}

TEST(Klikanie, ScreenReplacedInTimeIsNeverPressed) {
    Stanowisko s;
    Klikanie klikanie(klikaj);
    s.pokaz(ekranBrakSieciAleMozna, klikanie);
    QTest::qWait(100);
    s.pokaz(ekranBladPlikow, klikanie);
    // The first timer comes due at 600 ms and finds another main button; the second, started at
    // 100 ms, presses at about 700.
    QTest::qWait(900);
    EXPECT_EQ(s.klikniete, std::vector<Co>{ekranBladPlikow().guziki.front().first});
}

}  // namespace
}  // namespace zimbrel
