// The one borderless window of the start program, with its view and close button.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

namespace zimbrel {

class Widok;
class Zamknij;

// A frameless top-level window of fixed size; it holds the view as its whole content. A close
// request from the window system (WM_DELETE_WINDOW, Alt+F4) calls `przyZamknieciu`, so it ends
// the program as the close button does instead of only hiding the window.
class Okno : public QWidget {
  public:
    Okno(const QRect& tresc, std::function<void()> przyZamknieciu);

    // Makes `widok` the content (it becomes a child filling the window).
    void ustawWidok(Widok* widok);

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    std::function<void()> przyZamknieciu_;
};

struct OknoProgramu {
    std::unique_ptr<Okno> okno;
    Widok* widok = nullptr;      // owned by the window
    Zamknij* zamknij = nullptr;  // owned by the view
};

// The view (800×500), the window around it, titled "Zimbrel" and centred on the screen, the
// close button 10 points from the top and right edges, and the Quit command (Ctrl+Q, "Zamknij
// Zimbrel" / "Quit Zimbrel"). The close button and Quit call `zakoncz`. The window is not shown.
OknoProgramu zbudujOkno(const std::function<void()>& zakoncz);

}  // namespace zimbrel
