// The 0.1 s progress refresh of a check run: speed samples and redraws.
#pragma once

#include <cstdint>

namespace zimbrel {

class Widok;

// The controller's last speed sample.
struct Probka {
    std::int64_t bylo = 0;  // bytes done at the last sample
    double kiedy = 0;       // media time of the last sample; 0: none yet
};

// One tick at media time `teraz`: more than 0.7 s after the last sample, takes a new one (the
// rate since the last sample smooths `szybkosc` as 0.3 × rate + 0.7 × old, or becomes it when
// there was none; only while downloading and when the count did not go down) and marks the view
// for redraw either way. True when a sample was taken while downloading: the moment for the
// "pobieranie" picture.
bool odswiezPostep(Widok& widok, Probka& probka, double teraz);

}  // namespace zimbrel
