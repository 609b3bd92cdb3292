// The signed text of a release descriptor, as tests and fuzz targets build it.
#pragma once

#include <string>

#include "release/wydanie.h"

namespace zimbrel::testy {

// The signed part of a descriptor holding the fields of `w`, lines in the usual order.
inline std::string tekstWydania(const Wydanie& w) {
    return czescPodpisanaWydania(w);
}

}  // namespace zimbrel::testy
