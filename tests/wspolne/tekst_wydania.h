// The signed text of a release descriptor, as tests and fuzz targets build it.
#pragma once

#include <string>

#include "release/wydanie.h"

namespace zimbrel::testy {

// The signed part of a descriptor holding the fields of `w`, lines in the usual order.
inline std::string tekstWydania(const Wydanie& w) {
    std::string t = "ZIMBREL1\nnumer " + std::to_string(w.numer) + "\n";
    t += "spis " + w.spis + " " + std::to_string(w.spisIle) + " " +
         std::to_string(w.spisSpakowany) + "\n";
    t += "launcher " + w.launcher.sha + " " + std::to_string(w.launcher.ile) + " " +
         std::to_string(w.launcher.spakowane) + "\n";
    for (const auto& a : w.adresy) t += "adres " + a + "\n";
    return t;
}

}  // namespace zimbrel::testy
