/*
 * Checks the push buttons and the close button by drawing the whole window to an image and
 * comparing chosen pixels with computed colours. The fixture builds a window and installs the
 * screen with two buttons; the tests then send events, move the focus or click, and look at the
 * result. The window is not shown: events and clicks are delivered by direct calls, so no real
 * mouse or active window is needed.
 */
#include "ui/guzik.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>

#include "tests/ui/piksele.h"
#include "ui/ekrany.h"
#include "ui/jezyk.h"
#include "ui/kolor.h"
#include "ui/okno.h"
#include "ui/pokaz_ekran.h"
#include "ui/widok.h"
#include "ui/zamknij.h"

namespace zimbrel {
namespace {

using testy::kolorBliski;
using testy::obrazWidgetu;
using testy::posrodku;

const QColor kBialy = kolor(255, 255, 255);
const QColor kCiemny = kolor(12, 7, 32);

// The window with the two-button screen (main "Play", then "Try again").
class GuzikTest : public ::testing::Test {
  protected:
    // English is set first because the button labels are chosen when the screen is built. The size
    // check is an ASSERT since the lines after it index the list.
    void SetUp() override {
        ustawJezyk(false);
        pokazEkran(*o.okno, *o.widok, ekranBrakSieciAleMozna(), [](Co) {});
        ASSERT_EQ(o.widok->guziki.size(), 2u);
        glowny = o.widok->guziki[0];
        drugi = o.widok->guziki[1];
    }

    // The gradient colour inside a button at local row y (its shape runs from 1.5 to h − 1.5).
    static QColor gradient(QColor od, QColor doo, int y) {
        // A row is sampled at its centre, y + 0.5, and the shape is 45 − 3 = 42 high. Row 8 gives
        // 7 / 42, one sixth of the way down; row 36 gives 35 / 42, five sixths.
        return posrodku(od, doo, (y + 0.5 - 1.5) / 42.0);
    }
    // A pixel of `g` as drawn in the window.
    QColor piksel(Guzik* g, int x, int y) {
        // The button's geometry is relative to the view, which fills the window from (0, 0), so it
        // serves as window coordinates. The window is drawn anew on each call, so the latest state
        // is seen.
        return obrazWidgetu(*o.okno).pixelColor(g->geometry().topLeft() + QPoint(x, y));
    }
    // A point on the top stroke of `g`, away from its slanted corners.
    QColor obrys(Guzik* g) { return piksel(g, g->width() / 2, 1); }

    // Built with the fixture, before SetUp runs, so the close button and Quit take the language
    // left by the previous test. Tests that switch to Polish therefore have to switch back.
    OknoProgramu o = zbudujOkno([] {});
    Guzik* glowny = nullptr;
    Guzik* drugi = nullptr;
};

TEST_F(GuzikTest, MainButtonGradientBeforeAndAfterHover) {
    const QColor od = kolor(255, 228, 120), doo = kolor(255, 118, 48);
    const QColor odNad = kolor(255, 244, 170), dooNad = kolor(255, 140, 70);
    EXPECT_TRUE(kolorBliski(piksel(glowny, 18, 8), gradient(od, doo, 8)));
    EXPECT_TRUE(kolorBliski(piksel(glowny, 18, 36), gradient(od, doo, 36)));

    QEnterEvent wejscie(QPointF(18, 8), QPointF(18, 8), QPointF(18, 8));
    QApplication::sendEvent(glowny, &wejscie);
    EXPECT_TRUE(glowny->nad);
    EXPECT_TRUE(kolorBliski(piksel(glowny, 18, 8), gradient(odNad, dooNad, 8)));
    EXPECT_TRUE(kolorBliski(piksel(glowny, 18, 36), gradient(odNad, dooNad, 36)));
    EXPECT_TRUE(kolorBliski(obrys(glowny), kBialy, 1)) << "hover does not change the outline";

    QEvent wyjscie(QEvent::Leave);
    QApplication::sendEvent(glowny, &wyjscie);
    EXPECT_FALSE(glowny->nad);
    EXPECT_TRUE(kolorBliski(piksel(glowny, 18, 8), gradient(od, doo, 8)));
}

TEST_F(GuzikTest, SecondaryButtonColoursAndLabels) {
    const QColor od = kolor(92, 70, 172), doo = kolor(60, 42, 130);
    EXPECT_TRUE(kolorBliski(piksel(drugi, 18, 8), gradient(od, doo, 8)));
    EXPECT_TRUE(kolorBliski(piksel(drugi, 18, 36), gradient(od, doo, 36)));
    QEnterEvent wejscie(QPointF(18, 8), QPointF(18, 8), QPointF(18, 8));
    QApplication::sendEvent(drugi, &wejscie);
    EXPECT_TRUE(kolorBliski(piksel(drugi, 18, 8), gradient(kolor(116, 90, 200), doo, 8)));

    // Somewhere in the middle of each label lies its colour (dark on the main button).
    auto maKolor = [&](Guzik* g, QColor k) {
        // Drawn once, then searched; the margins of 20 and 12 pixels keep the outline and the
        // slanted ends out. One matching pixel is enough, as glyph positions depend on the font.
        QImage obraz = obrazWidgetu(*o.okno);
        QRect r = g->geometry().adjusted(20, 12, -20, -12);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                if (kolorBliski(obraz.pixelColor(x, y), k, 8)) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(maKolor(glowny, kolor(30, 14, 60)));
    EXPECT_TRUE(maKolor(drugi, kolor(255, 250, 235)));
}

TEST_F(GuzikTest, WhiteOutlineFollowsTheFocus) {
    EXPECT_TRUE(kolorBliski(obrys(glowny), kBialy, 1));
    EXPECT_TRUE(kolorBliski(obrys(drugi), kCiemny, 1));

    drugi->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(kolorBliski(obrys(glowny), kCiemny, 1));
    EXPECT_TRUE(kolorBliski(obrys(drugi), kBialy, 1));

    glowny->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(kolorBliski(obrys(glowny), kBialy, 1));
    EXPECT_TRUE(kolorBliski(obrys(drugi), kCiemny, 1));

    // A button on its own (no window): white only when it is a main one.
    Guzik sam;
    sam.resize(100, 45);
    EXPECT_FALSE(sam.bialyObrys());
    sam.glowny = true;
    EXPECT_TRUE(sam.bialyObrys());
}

TEST_F(GuzikTest, PointingHandOnlyOverButtons) {
    // A widget without a cursor of its own shows its parent's, so the view must keep the arrow for
    // the hand to stay limited to the buttons.
    EXPECT_EQ(glowny->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(drugi->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(o.zamknij->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(o.widok->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(o.okno->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(GuzikTest, CloseButtonIsALightCrossTopRight) {
    EXPECT_EQ(o.zamknij->geometry(), QRect(756, 10, 34, 34));
    EXPECT_EQ(o.zamknij->accessibleName(), "Close");
    QImage obraz = obrazWidgetu(*o.okno);
    const QColor krzyz = kolor(255, 250, 235), tlo = kolor(22, 13, 52);
    // (17, 17) is the centre of the 34-pixel square and (13, 13) lies on an arm; (17, 12) lies
    // between the upper arms and (3, 3) near the corner, where the background must show.
    EXPECT_TRUE(kolorBliski(obraz.pixelColor(756 + 17, 10 + 17), krzyz, 6));
    EXPECT_TRUE(kolorBliski(obraz.pixelColor(756 + 13, 10 + 13), krzyz, 40));
    EXPECT_TRUE(kolorBliski(obraz.pixelColor(756 + 17, 10 + 12), tlo, 4)) << "no fill";
    EXPECT_TRUE(kolorBliski(obraz.pixelColor(756 + 3, 10 + 3), tlo, 0));

    int ile = 0;
    QObject::connect(o.zamknij, &QAbstractButton::clicked, [&] { ++ile; });
    o.zamknij->click();
    EXPECT_EQ(ile, 1);
}

TEST_F(GuzikTest, CloseButtonAndQuitCallTheEnd) {
    // A second window is built because the fixture's quit function does nothing. The counter is
    // declared before it, so the captured reference outlives the window.
    int ile = 0;
    OknoProgramu p = zbudujOkno([&] { ++ile; });
    p.zamknij->click();
    EXPECT_EQ(ile, 1);
    ASSERT_EQ(p.okno->actions().size(), 1);
    EXPECT_EQ(p.okno->actions()[0]->text(), "Quit Zimbrel");
    EXPECT_EQ(p.okno->actions()[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    p.okno->actions()[0]->trigger();
    EXPECT_EQ(ile, 2);
}

}  // namespace
}  // namespace zimbrel
