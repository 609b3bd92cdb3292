/*
 * Sends whole screens through pokazEkran and checks what arrives in the view, the window title,
 * the buttons, the log and the list of recorded presses. The tests of texts and layout leave the
 * window hidden; those that press Return activate it first, since shortcuts answer only in an
 * active window. Replaced buttons are deleted later by design, so the tests flush the deferred
 * deletions by hand before they check that a button is gone.
 */
#include "ui/pokaz_ekran.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cmath>

#include "shared/log.h"
#include "tests/ui/piksele.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"
#include "ui/guzik.h"
#include "ui/jezyk.h"
#include "ui/okno.h"
#include "ui/rzad.h"
#include "ui/widok.h"

namespace zimbrel {
namespace {

// The window, a log file, and every press recorded.
class PokazEkranTest : public ::testing::Test {
  protected:
    void SetUp() override { ustawSciezkeLogu(folder / "zimbrel-start.log"); }
    // The log path and the language are shared by the whole process, so both are set back for the
    // next test. This runs before the folder member is destroyed, while the path still points into
    // it.
    void TearDown() override {
        ustawSciezkeLogu("");
        ustawJezyk(false);
    }

    void pokaz(const Ekran& e) {
        pokazEkran(*o.okno, *o.widok, e, [this](Co co) { klikniete.push_back(co); });
    }
    // Makes the window the active one, so its key equivalents answer.
    void aktywuj() {
        o.okno->show();
        QApplication::setActiveWindow(o.okno.get());
        // The window system reports activation later, so this wait has to come before a key is
        // sent.
        ASSERT_TRUE(QTest::qWaitForWindowActive(o.okno.get()));
    }

    testy::FolderTymczasowy folder;
    OknoProgramu o = zbudujOkno([] {});
    std::vector<Co> klikniete;
};

// One expected screen. The test loop uses `polski` (0 or 1) directly as the index into the text
// pairs, so their order matters.
struct Oczekiwany {
    const char* nazwa;
    // A function and not a ready Ekran, because the texts are chosen when it runs, after the
    // language is set.
    Ekran (*ekran)();
    const char* tytul[2];  // English, Polish
    const char* opis[2];
    std::vector<std::pair<Co, std::array<const char*, 2>>> guziki;
    bool pasek;
};

// Gives ekranBrakMiejsca the form without arguments that the table needs. 1572864 is 1.5 ×
// 1048576, and the expected text says 1 MB: the half is dropped, not rounded up.
Ekran brakMiejscaPrzyklad() {
    return ekranBrakMiejsca(1572864);
}

const std::vector<Oczekiwany>& tabela() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<Oczekiwany> t = {
        {"Install",
         ekranInstalacji,
         {"Install Zimbrel", "Zainstaluj Zimbrel"},
         {"The game downloads by itself. You'll find it in Applications.",
          "Gra pobierze się sama. Znajdziesz ją w folderze Aplikacje."},
         {{Co::instaluj, {"Install", "Zainstaluj"}}},
         false},
        {"Checking",
         ekranSprawdzania,
         {"Checking for a new version", "Sprawdzam, czy jest nowa wersja"},
         {"", ""},
         {},
         true},
        {"Starting", ekranStartuGry, {"Starting the game", "Uruchamiam grę"}, {"", ""}, {}, true},
        {"brakSieci",
         ekranBrakSieci,
         {"Can't reach the server", "Nie mogę połączyć się z serwerem"},
         {"Check your internet connection and try again.",
          "Sprawdź połączenie z internetem i spróbuj jeszcze raz."},
         {{Co::ponow, {"Try again", "Spróbuj ponownie"}}},
         false},
        {"brakSieciAleMozna",
         ekranBrakSieciAleMozna,
         {"Can't reach the server", "Nie mogę połączyć się z serwerem"},
         {"I can't tell if there is a new version. You can play the one you have.",
          "Nie wiem, czy jest nowa wersja. Możesz zagrać na tej, którą masz."},
         {{Co::graj, {"Play", "Graj"}}, {Co::ponow, {"Try again", "Spróbuj ponownie"}}},
         false},
        {"graDziala",
         ekranGraDziala,
         {"There is a new version of the game", "Jest nowa wersja gry"},
         {"Close the open game and click \"Update\".",
          "Zamknij otwartą grę i kliknij \u201EAktualizuj\u201D."},
         {{Co::ponow, {"Update", "Aktualizuj"}}},
         false},
        {"brakMiejsca",
         brakMiejscaPrzyklad,
         {"Not enough disk space", "Za mało miejsca na dysku"},
         {"About 1 MB is needed. Free some space and try again.",
          "Potrzeba około 1 MB. Zwolnij miejsce i spróbuj jeszcze raz."},
         {{Co::ponow, {"Try again", "Spróbuj ponownie"}}},
         false},
        {"bladPlikow",
         ekranBladPlikow,
         {"Game files could not be saved", "Nie udało się zapisać plików gry"},
         {"Close the game and try again.", "Zamknij grę i spróbuj jeszcze raz."},
         {{Co::napraw, {"Try again", "Spróbuj ponownie"}}},
         false},
        {"Game closed",
         ekranZamknietejGry,
         {"The game closed right after starting", "Gra zamknęła się zaraz po starcie"},
         {"Repair the game files or try starting it again.",
          "Napraw pliki gry albo spróbuj uruchomić ją jeszcze raz."},
         {{Co::napraw, {"Repair", "Napraw"}}, {Co::graj, {"Play", "Graj"}}},
         false},
    };
    return t;
}

TEST_F(PokazEkranTest, EveryScreenInBothLanguages) {
    for (int polski : {0, 1}) {
        ustawJezyk(polski == 1);
        for (const Oczekiwany& e : tabela()) {
            SCOPED_TRACE(std::string(e.nazwa) + (polski ? " pl" : " en"));
            pokaz(e.ekran());
            const QString tytul = QString::fromUtf8(e.tytul[polski]);
            EXPECT_EQ(o.widok->tytul, tytul);
            EXPECT_EQ(o.widok->opis, QString::fromUtf8(e.opis[polski]));
            EXPECT_EQ(o.widok->pasek, e.pasek);
            EXPECT_EQ(o.okno->windowTitle(), "Zimbrel. " + tytul);
            // Ends the test on a mismatch, as the loop below indexes both lists.
            ASSERT_EQ(o.widok->guziki.size(), e.guziki.size());
            std::vector<double> szerokosci;
            for (std::size_t i = 0; i < e.guziki.size(); ++i) {
                Guzik* g = o.widok->guziki[i];
                EXPECT_EQ(g->text(), QString::fromUtf8(e.guziki[i].second[polski]));
                EXPECT_EQ(g->co, e.guziki[i].first);
                EXPECT_EQ(g->glowny, i == 0);
                // A child counts as visible only while its window is shown, so the check also
                // accepts a hidden window.
                EXPECT_TRUE(g->isVisible() || !o.okno->isVisible());
                EXPECT_EQ(g->parentWidget(), o.widok);
                szerokosci.push_back(g->szerokoscEtykiety());
            }
            // Placed by the row rule from the measured labels, edges on whole pixels.
            std::vector<QRectF> ramki = ukladRzedu(szerokosci);
            for (std::size_t i = 0; i < ramki.size(); ++i) {
                QRect r = o.widok->guziki[i]->geometry();
                EXPECT_LE(std::abs(r.left() - ramki[i].left()), 0.5);
                // The right edge is computed as left + width, because QRect::right() is one pixel
                // less than that.
                EXPECT_LE(std::abs(r.left() + r.width() - ramki[i].right()), 0.5);
                EXPECT_EQ(r.top(), 430);
                EXPECT_EQ(r.height(), 45);
            }
        }
    }
    std::string log = testy::czytajPlik(folder / "zimbrel-start.log");
    // The newline in the pattern ties the title to the end of its log line. One English and one
    // Polish title show that both passes of the loop reached the log, accented letters included.
    EXPECT_NE(log.find("  okno: Can't reach the server\n"), std::string::npos);
    EXPECT_NE(log.find("  okno: Nie udało się zapisać plików gry\n"), std::string::npos);
}

TEST_F(PokazEkranTest, FreeSpaceFigureInWholeMegabytes) {
    // The expected figure is the byte count divided by 1048576, rounded down: 1048575 is one byte
    // short and gives 0, 1048576 gives 1, and 12345678901 is about 11773.76 and gives 11773.
    struct Przypadek {
        std::int64_t potrzeba;
        const char* liczba;
    } przypadki[] = {{1572864, "1"}, {1048575, "0"}, {12345678901, "11773"}, {1048576, "1"}};
    for (int polski : {0, 1}) {
        ustawJezyk(polski == 1);
        for (auto p : przypadki) {
            QString opis = ekranBrakMiejsca(p.potrzeba).opis;
            QString ma =
                polski ? QString("Potrzeba około %1 MB. Zwolnij miejsce i spróbuj jeszcze raz.")
                       : QString("About %1 MB is needed. Free some space and try again.");
            EXPECT_EQ(opis, ma.arg(p.liczba));
        }
    }
}

TEST_F(PokazEkranTest, ReturnPressesTheMainButtonEvenWithFocusElsewhere) {
    pokaz(ekranBrakSieciAleMozna());
    aktywuj();
    QTest::keyClick(o.okno.get(), Qt::Key_Return);
    EXPECT_EQ(klikniete, std::vector<Co>{Co::graj});

    o.widok->guziki[1]->setFocus(Qt::TabFocusReason);
    // The second button has the focus, yet Return still goes to the main one, so graj is recorded
    // again and ponow is not.
    QTest::keyClick(o.widok->guziki[1], Qt::Key_Return);
    EXPECT_EQ(klikniete, (std::vector<Co>{Co::graj, Co::graj}));

    pokaz(ekranZamknietejGry());
    // The buttons of the previous screen may still be waiting for deletion here, so this also
    // shows that they no longer take the key.
    QTest::keyClick(o.okno.get(), Qt::Key_Return);
    EXPECT_EQ(klikniete.back(), Co::napraw);

    // Each button reports its own action when clicked.
    o.widok->guziki[1]->click();
    EXPECT_EQ(klikniete.back(), Co::graj);
}

TEST_F(PokazEkranTest, ANewScreenRemovesTheOldButtonsAndTheirReturnKey) {
    pokaz(ekranBrakSieci());
    aktywuj();
    // A QPointer turns null when its button is destroyed, which lets the test see the release
    // itself.
    QPointer<Guzik> stary = o.widok->guziki[0];
    pokaz(ekranSprawdzania());
    EXPECT_TRUE(o.widok->guziki.empty());
    EXPECT_EQ(o.widok->opis, "");
    EXPECT_FALSE(stary->isVisible());
    QTest::keyClick(o.okno.get(), Qt::Key_Return);
    EXPECT_TRUE(klikniete.empty()) << "no Return key on a screen without buttons";

    // The old button is released once the event loop runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(stary.isNull());
    int guzikow = 0;
    // Guzik declares no Q_OBJECT, so its meta-object is that of QAbstractButton and a search by
    // type through Qt could not tell it from the close button, which stays in the view. Hence the
    // dynamic_cast on each child.
    for (QWidget* w : o.widok->findChildren<QWidget*>())
        guzikow += dynamic_cast<Guzik*>(w) != nullptr;
    EXPECT_EQ(guzikow, 0);
}

TEST_F(PokazEkranTest, PressingAButtonThatReplacesItsOwnScreenIsSafe) {
    // The press shows the next screen from inside the button's own click.
    pokazEkran(*o.okno, *o.widok, ekranBrakSieci(), [this](Co co) {
        klikniete.push_back(co);
        // The pressed button is still inside its own click here. The call withdraws it and only
        // schedules its deletion, so control can return into an object that still exists.
        pokaz(ekranSprawdzania());
    });
    aktywuj();
    QPointer<Guzik> g = o.widok->guziki[0];
    QTest::mouseClick(g, Qt::LeftButton);
    EXPECT_EQ(klikniete, std::vector<Co>{Co::ponow});
    // The screen now has no buttons, so this key must add nothing to the one press already
    // recorded.
    QTest::keyClick(o.okno.get(), Qt::Key_Return);
    EXPECT_EQ(klikniete.size(), 1u) << "a second press finds no button";
    // Deferred deletions normally wait for an event loop; naming the event type carries them out
    // now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(g.isNull());
}

}  // namespace
}  // namespace zimbrel
