// Installing a screen in the window.
#pragma once

#include <functional>

#include "ui/co.h"
#include "ui/ekrany.h"

namespace zimbrel {

class Okno;
class Widok;

// Replaces the previous screen completely: its buttons leave the view (released later, so a
// button may be the one whose press led here), the view gets the title, description and bar
// flag, the window the title "Zimbrel. " + title; the new buttons are placed in the row, the
// main one answering Return, and each press calls `klik` with the button's `Co`. Marks the view
// for redraw and logs "okno: " + title.
void pokazEkran(Okno& okno, Widok& widok, const Ekran& ekran, const std::function<void(Co)>& klik);

}  // namespace zimbrel
