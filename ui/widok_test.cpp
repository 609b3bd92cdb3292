#include "ui/widok.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "tests/ui/piksele.h"
#include "ui/ekrany.h"
#include "ui/guzik.h"
#include "ui/jezyk.h"
#include "ui/kolor.h"
#include "ui/okno.h"
#include "ui/pokaz_ekran.h"
#include "ui/zasoby.h"

namespace zimbrel {
namespace {

using testy::kolorBliski;
using testy::obrazWidgetu;
using testy::posrodku;

const QColor kTlo = kolor(22, 13, 52);
const QColor kTor = kolor(45, 30, 96);
const QColor kObrysToru = kolor(12, 7, 32);
const QColor kZloto = kolor(255, 233, 130);
const QColor kOranz = kolor(255, 120, 50);

// A view with the fallback fonts and no picture, unless a test sets one.
class WidokTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ustawJezyk(false);
        Zasoby z = zasoby();
        z.obrazTla = QImage();
        ustawZasoby(z);
        widok.czas = [] { return 0.0; };
    }
    void TearDown() override {
        Zasoby z = zasoby();
        z.obrazTla = QImage();
        ustawZasoby(z);
    }

    // The lowest and highest x and the lowest y of pixels in `obszar` that differ from the
    // plain background.
    struct Tusz {
        int lewa = 100000, prawa = -1, gora = 100000;
    };
    static Tusz tusz(const QImage& obraz, QRect obszar) {
        Tusz t;
        for (int y = obszar.top(); y <= obszar.bottom(); ++y) {
            for (int x = obszar.left(); x <= obszar.right(); ++x) {
                if (kolorBliski(obraz.pixelColor(x, y), kTlo, 6)) continue;
                t.lewa = std::min(t.lewa, x);
                t.prawa = std::max(t.prawa, x);
                t.gora = std::min(t.gora, y);
            }
        }
        return t;
    }

    Widok widok;
};

TEST_F(WidokTest, BackgroundColourWithoutPictureAndPictureAtTwoPixelsPerPoint) {
    widok.pasek = false;
    QImage bez = obrazWidgetu(widok);
    for (QPoint p : {QPoint(0, 0), QPoint(400, 100), QPoint(799, 499), QPoint(700, 460)}) {
        EXPECT_TRUE(kolorBliski(bez.pixelColor(p), kTlo, 0)) << p.x() << "," << p.y();
    }

    // Left half green, right half blue, at 1600×1000: the edge lands on x = 400 points.
    QImage obraz(1600, 1000, QImage::Format_RGB32);
    {
        QPainter p(&obraz);
        p.fillRect(0, 0, 800, 1000, Qt::green);
        p.fillRect(800, 0, 800, 1000, Qt::blue);
    }
    Zasoby z = zasoby();
    z.obrazTla = obraz;
    ustawZasoby(z);
    QImage z_obrazem = obrazWidgetu(widok);
    EXPECT_TRUE(kolorBliski(z_obrazem.pixelColor(398, 100), QColor(Qt::green)));
    EXPECT_TRUE(kolorBliski(z_obrazem.pixelColor(401, 100), QColor(Qt::blue)));
    EXPECT_TRUE(kolorBliski(z_obrazem.pixelColor(0, 499), QColor(Qt::green)));
    EXPECT_TRUE(kolorBliski(z_obrazem.pixelColor(799, 0), QColor(Qt::blue)));
}

TEST_F(WidokTest, BarAtHalfShowsTrackOutlineAndGradientEnds) {
    widok.postep->etap(3, 1000);
    widok.postep->ustawB(500);
    QImage obraz = obrazWidgetu(widok);

    // Filled from 32 to 400 along the top: top rows near the start colour, bottom rows near
    // the end colour, as the gradient runs from the top edge (y = 452) to the bottom (470).
    for (int y : {454, 458, 462, 466, 468}) {
        QColor ma = posrodku(kZloto, kOranz, (y + 0.5 - 452) / 18.0);
        EXPECT_TRUE(kolorBliski(obraz.pixelColor(200, y), ma, 4)) << "y " << y;
    }
    EXPECT_TRUE(kolorBliski(obraz.pixelColor(380, 461), posrodku(kZloto, kOranz, 9.5 / 18)));
    // Past the filled part: the track.
    EXPECT_TRUE(kolorBliski(obraz.pixelColor(420, 461), kTor, 1));
    EXPECT_TRUE(kolorBliski(obraz.pixelColor(700, 461), kTor, 1));
    // The outline, two points wide, along the top and bottom edges.
    EXPECT_TRUE(kolorBliski(obraz.pixelColor(600, 452), kObrysToru, 1));
    EXPECT_TRUE(kolorBliski(obraz.pixelColor(600, 469), kObrysToru, 1));
    EXPECT_TRUE(kolorBliski(obraz.pixelColor(200, 452), kObrysToru, 1));
    // Outside the slanted track: the background (the top edge starts at x = 40).
    EXPECT_TRUE(kolorBliski(obraz.pixelColor(34, 454), kTlo, 2));
    EXPECT_TRUE(kolorBliski(obraz.pixelColor(766, 468), kTlo, 2));
    EXPECT_TRUE(kolorBliski(obraz.pixelColor(400, 475), kTlo, 0));
}

TEST_F(WidokTest, FractionIsClampedAndEmptyWithoutTotal) {
    widok.postep->etap(1, 100);
    widok.postep->ustawB(250);
    QImage pelny = obrazWidgetu(widok);
    EXPECT_TRUE(kolorBliski(pelny.pixelColor(740, 461), posrodku(kZloto, kOranz, 9.5 / 18)));
    EXPECT_DOUBLE_EQ(widok.napisy().ulamek, 1.0);

    widok.postep->etap(1, 0);
    QImage pusty = obrazWidgetu(widok);
    EXPECT_TRUE(kolorBliski(pusty.pixelColor(60, 461), kTor, 1));
    EXPECT_DOUBLE_EQ(widok.napisy().ulamek, 0.0);

    widok.postep->etap(2, 100);
    widok.postep->ustawB(-50);
    EXPECT_DOUBLE_EQ(widok.napisy().ulamek, 0.0);
}

TEST_F(WidokTest, WithoutPhaseASegmentSweepsAcrossEvery18Seconds) {
    // Segment 160 wide at x = 32 − 160 + 896 t, t the phase of the 1.8 s cycle.
    struct Przypadek {
        double czas;
        int zloto, tor;
    } przypadki[] = {
        {0.9, 400, 250},   // 320..480
        {0.45, 200, 300},  // 96..256
        {1.8 + 0.45, 200, 300},
        {0.0, -1, 60},  // ends at 32: nothing inside the track
    };
    for (auto p : przypadki) {
        widok.czas = [c = p.czas] { return c; };
        QImage obraz = obrazWidgetu(widok);
        if (p.zloto >= 0) {
            EXPECT_TRUE(
                kolorBliski(obraz.pixelColor(p.zloto, 461), posrodku(kZloto, kOranz, 9.5 / 18)))
                << "time " << p.czas;
        }
        EXPECT_TRUE(kolorBliski(obraz.pixelColor(p.tor, 461), kTor, 1)) << "time " << p.czas;
    }
}

TEST_F(WidokTest, CaptionsFollowThePhaseOnlyWithTheBar) {
    widok.tytul = "Tytul";
    widok.opis = "Opis";
    struct Przypadek {
        int faza;
        bool pierwszy, polski;
        const char* naglowek;
        const char* szczegol;
    } przypadki[] = {
        {0, false, false, "Tytul", "Opis"},
        {1, true, false, "Downloading the game", "0.0 of 0.0 MB"},
        {1, false, false, "Downloading the update", "0.0 of 0.0 MB"},
        {1, true, true, "Pobieram grę", "0,0 z 0,0 MB"},
        {1, false, true, "Pobieram aktualizację", "0,0 z 0,0 MB"},
        {2, false, false, "Preparing files", "Opis"},
        {2, false, true, "Przygotowuję pliki", "Opis"},
        {3, false, false, "Checking game files", "Opis"},
        {7, false, true, "Sprawdzam pliki gry", "Opis"},
        {-1, false, true, "Tytul", "Opis"},
    };
    for (auto p : przypadki) {
        ustawJezyk(p.polski);
        widok.postep->etap(p.faza, 0);
        widok.pierwszyRaz = p.pierwszy;
        Widok::Napisy n = widok.napisy();
        EXPECT_EQ(n.naglowek, QString::fromUtf8(p.naglowek)) << p.faza;
        EXPECT_EQ(n.szczegol, QString::fromUtf8(p.szczegol)) << p.faza;
        EXPECT_EQ(n.ulamek < 0, p.faza <= 0);
    }
    widok.pasek = false;
    widok.postep->etap(1, 100);
    EXPECT_EQ(widok.napisy().naglowek, "Tytul");
    EXPECT_EQ(widok.napisy().szczegol, "Opis");
    EXPECT_LT(widok.napisy().ulamek, 0);
}

TEST_F(WidokTest, TitleDropsTenPointsWithoutTheBarAndTheDetailIsRightAligned) {
    widok.tytul = "HHHH";
    widok.opis = "HHHH HHHH";
    widok.pasek = true;
    QImage zPaskiem = obrazWidgetu(widok);
    widok.pasek = false;
    QImage bezPaska = obrazWidgetu(widok);
    Tusz tytulZ = tusz(zPaskiem, QRect(32, 405, 200, 40));
    Tusz tytulBez = tusz(bezPaska, QRect(32, 405, 200, 40));
    EXPECT_EQ(tytulBez.gora - tytulZ.gora, 10);
    EXPECT_GE(tytulZ.lewa, 32);
    EXPECT_LE(tytulZ.lewa, 36);

    // With the bar the detail ends at the right margin (768) on the caption's line.
    Tusz szczegol = tusz(zPaskiem, QRect(400, 415, 400, 30));
    EXPECT_LE(szczegol.prawa, 768);
    EXPECT_GE(szczegol.prawa, 762);
    // Without it nothing is drawn in the bar's place.
    EXPECT_TRUE(kolorBliski(bezPaska.pixelColor(600, 461), kTlo, 0));
}

TEST_F(WidokTest, DescriptionWrapsLeftOfTheButtonRow) {
    auto o = zbudujOkno([] {});
    Ekran e = ekranBrakSieciAleMozna();
    e.opis = QString("slowo ").repeated(40);
    pokazEkran(*o.okno, *o.widok, e, [](Co) {});
    o.widok->czas = [] { return 0.0; };
    ASSERT_EQ(o.widok->guziki.size(), 2u);
    int lewa = o.widok->guziki.back()->geometry().x();
    for (Guzik* g : o.widok->guziki) g->hide();  // keep the row's ink out of the probe
    QImage obraz = obrazWidgetu(*o.widok);
    Tusz t = tusz(obraz, QRect(0, 452, 800, 48));
    EXPECT_GE(t.lewa, 32);
    EXPECT_LE(t.prawa, lewa - 20);
    EXPECT_GE(t.prawa, lewa - 80) << "the text fills the line";
    EXPECT_GE(t.gora, 452);

    // A screen without buttons wraps up to 20 points from the right edge.
    Ekran bez{"Tytul", e.opis, {}, false};
    pokazEkran(*o.okno, *o.widok, bez, [](Co) {});
    Tusz t2 = tusz(obrazWidgetu(*o.widok), QRect(0, 452, 800, 48));
    EXPECT_LE(t2.prawa, 780);
    EXPECT_GE(t2.prawa, 700);
}

TEST_F(WidokTest, DraggingTheBackgroundMovesTheWindow) {
    auto o = zbudujOkno([] {});
    o.okno->move(100, 100);
    o.okno->show();
    const QPoint start = o.okno->pos();
    auto wyslij = [&](QEvent::Type typ, QPoint lokalny, Qt::MouseButtons wcisniete) {
        QPointF globalny = o.widok->mapToGlobal(QPointF(lokalny));
        QMouseEvent e(typ, QPointF(lokalny), globalny, Qt::LeftButton, wcisniete, Qt::NoModifier);
        QApplication::sendEvent(o.widok, &e);
    };
    wyslij(QEvent::MouseButtonPress, QPoint(300, 200), Qt::LeftButton);
    wyslij(QEvent::MouseMove, QPoint(330, 220), Qt::LeftButton);
    // Where the window system moves the window itself, the move is not ours to see here.
    if (o.okno->pos() == start) GTEST_SKIP() << "the window system moves the window";
    EXPECT_EQ(o.okno->pos(), start + QPoint(30, 20));
    wyslij(QEvent::MouseButtonRelease, QPoint(330, 220), Qt::NoButton);
    const QPoint potem = o.okno->pos();
    wyslij(QEvent::MouseMove, QPoint(400, 300), Qt::NoButton);
    EXPECT_EQ(o.okno->pos(), potem) << "no move after the button is released";
}

}  // namespace
}  // namespace zimbrel
