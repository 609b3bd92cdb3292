/*
 * Holds the language as one unlocked flag, false until it is set.
 */
#include "ui/jezyk.h"

namespace zimbrel {
namespace {

bool polski = false;

}  // namespace

void ustawJezyk(bool poPolsku) {
    polski = poPolsku;
}

bool poPolsku() {
    return polski;
}

}  // namespace zimbrel
