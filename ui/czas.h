// The media clock of the interface.
#pragma once

#include <chrono>

namespace zimbrel {

// Seconds of a steady clock: only differences and remainders of it mean something.
inline double czasMediow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace zimbrel
