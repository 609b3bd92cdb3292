// The window's content: background, caption, detail line, progress bar; the buttons on top.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "shared/postep.h"
#include "ui/czas.h"

namespace zimbrel {

class Guzik;

class Widok : public QWidget {
  public:
    explicit Widok(QWidget* rodzic = nullptr);

    QString tytul;                                  // title of the current screen
    QString opis;                                   // description, may be empty
    bool pasek = true;                              // the progress bar is shown
    PostepPtr postep = std::make_shared<Postep>();  // read at every redraw
    bool pierwszyRaz = false;                       // no release installed yet
    double szybkosc = 0;                            // smoothed bytes per second
    std::vector<Guzik*> guziki;                     // current buttons, main first
    std::function<double()> czas = czasMediow;      // clock of the sweeping segment

    // What one frame shows: line 1, line 2 and the bar fraction (below 0: no known fraction,
    // the sweeping segment is drawn instead).
    struct Napisy {
        QString naglowek;
        QString szczegol;
        double ulamek = -1;
    };
    Napisy napisy() const;

    // Left edge of the leftmost button, or the window width when there is none.
    double lewaKrawedzRzedu() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    void rysujPasek(class QPainter& p, double ulamek) const;

    bool ciagne_ = false;  // moving the window ourselves (no system move)
    QPoint chwyt_;         // where the window was grabbed, relative to its top left
};

}  // namespace zimbrel
