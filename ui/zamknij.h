// The window's close button: a light cross.
#pragma once

#include <QAbstractButton>

namespace zimbrel {

class Zamknij : public QAbstractButton {
  public:
    explicit Zamknij(QWidget* rodzic = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace zimbrel
