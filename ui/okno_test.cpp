#include "ui/okno.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QScreen>

#include "tests/ui/piksele.h"
#include "ui/jezyk.h"
#include "ui/widok.h"
#include "ui/zamknij.h"

namespace zimbrel {
namespace {

TEST(Okno, BorderlessFixedCentredWindowHoldingTheView) {
    ustawJezyk(true);
    OknoProgramu o = zbudujOkno([] {});
    ustawJezyk(false);

    EXPECT_TRUE(o.okno->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(o.okno->isWindow());
    EXPECT_EQ(o.okno->minimumSize(), QSize(800, 500));
    EXPECT_EQ(o.okno->maximumSize(), QSize(800, 500));
    EXPECT_EQ(o.okno->windowTitle(), "Zimbrel");
    EXPECT_EQ(o.widok->parentWidget(), o.okno.get());
    EXPECT_EQ(o.widok->geometry(), QRect(0, 0, 800, 500));
    EXPECT_EQ(o.zamknij->parentWidget(), o.widok);
    EXPECT_EQ(o.okno->geometry().center(),
              QGuiApplication::primaryScreen()->availableGeometry().center());
    EXPECT_FALSE(o.okno->testAttribute(Qt::WA_DeleteOnClose));

    // Texts in the language of the settings at the time the window is made.
    EXPECT_EQ(o.zamknij->accessibleName(), "Zamknij");
    ASSERT_EQ(o.okno->actions().size(), 1);
    EXPECT_EQ(o.okno->actions()[0]->text(), "Zamknij Zimbrel");
}

// A close request (what the window manager's Alt+F4 becomes) ends the program as the close
// button does: it calls the same function, once per request.
TEST(Okno, CloseRequestCallsTheQuit) {
    int wywolania = 0;
    OknoProgramu o = zbudujOkno([&] { ++wywolania; });
    o.okno->show();
    EXPECT_TRUE(o.okno->close());
    EXPECT_EQ(wywolania, 1);
    o.zamknij->click();
    EXPECT_EQ(wywolania, 2);
}

}  // namespace
}  // namespace zimbrel
