// Scripted clicks: with ZIMBREL_KLIKAJ in the environment (any value, an empty one included),
// the main button of every screen is pressed by the program itself 0.6 s after it is shown.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <string>

#include "ui/co.h"

namespace zimbrel {

class Widok;

class Klikanie {
  public:
    // Reads ZIMBREL_KLIKAJ from the environment snapshot taken at start.
    explicit Klikanie(const std::map<std::string, std::string>& srodowisko);

    // Called once a screen is in place: without the variable or without buttons it does
    // nothing; else, 0.6 s later on the main queue, calls `klik` with the main button's `Co`,
    // unless `kontekst` is gone by then or the view's main button is no longer the same one.
    void zaplanuj(QObject* kontekst, Widok& widok, std::function<void(Co)> klik) const;

  private:
    bool wlaczone_ = false;
};

}  // namespace zimbrel
