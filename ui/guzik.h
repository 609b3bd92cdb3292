// The slanted, gradient-filled push button of the screens.
#pragma once

#include <QAbstractButton>

#include "ui/co.h"

namespace zimbrel {

class Guzik : public QAbstractButton {
  public:
    explicit Guzik(QWidget* rodzic = nullptr);

    Co co = Co::graj;     // what pressing it does
    bool glowny = false;  // the main button of its screen (Return presses it)
    bool nad = false;     // the mouse is over it

    // The label's width in the button font, in points.
    double szerokoscEtykiety() const;
    // Makes Return (and keypad Enter) press this button while its window is active.
    void dodajKlawiszReturn();
    // Takes the button out of use before it is released: hidden, no key, no clicks.
    void wycofaj();

    // The outline is white when this button has the window's focus, or when it is the main
    // button and no other button has the focus; dark otherwise.
    bool bialyObrys() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
};

}  // namespace zimbrel
