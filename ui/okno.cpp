/*
 * Builds the window with its view, close button and Quit action, and leads a close request, the
 * button and the action to the same function. The view belongs to the window and the close button
 * to the view, so the raw pointers returned are valid only while the window lives.
 */
#include "ui/okno.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "ui/tekst.h"
#include "ui/widok.h"
#include "ui/zamknij.h"
#include "ui/zasoby.h"

namespace zimbrel {

Okno::Okno(const QRect& tresc, std::function<void()> przyZamknieciu)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      przyZamknieciu_(std::move(przyZamknieciu)) {
    setGeometry(tresc);
    setFixedSize(tresc.size());
}

void Okno::closeEvent(QCloseEvent* e) {
    e->accept();
    if (przyZamknieciu_) przyZamknieciu_();
}

void Okno::ustawWidok(Widok* widok) {
    widok->setParent(this);
    widok->setGeometry(rect());
}

OknoProgramu zbudujOkno(const std::function<void()>& zakoncz) {
    const QRect ramka(0, 0, int(szerokoscOkna), int(wysokoscOkna));
    OknoProgramu o;
    auto* widok = new Widok;
    widok->setGeometry(ramka);
    o.okno = std::make_unique<Okno>(ramka, zakoncz);
    o.okno->ustawWidok(widok);
    o.okno->setWindowTitle("Zimbrel");
    if (QScreen* ekran = QGuiApplication::primaryScreen()) {
        QRect r = o.okno->geometry();
        // On a free area of 1920×1080 at (0, 0) the centre is (959, 539), which puts the window's
        // corner at (560, 290). Without a screen the window stays at (0, 0).
        r.moveCenter(ekran->availableGeometry().center());
        o.okno->move(r.topLeft());
    }
    o.widok = widok;

    auto* zamknij = new Zamknij(widok);
    zamknij->setGeometry(int(szerokoscOkna) - 44, 10, 34, 34);
    zamknij->setAccessibleName(tekst("Zamknij", "Close"));
    QObject::connect(zamknij, &QAbstractButton::clicked, zamknij, [zakoncz] { zakoncz(); });
    o.zamknij = zamknij;

    auto* koniec = new QAction(tekst("Zamknij Zimbrel", "Quit Zimbrel"), o.okno.get());
    koniec->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    koniec->setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(koniec, &QAction::triggered, o.okno.get(), [zakoncz] { zakoncz(); });
    // A QAction's shortcut answers only once the action is added to a widget.
    o.okno->addAction(koniec);
    return o;
}

}  // namespace zimbrel
