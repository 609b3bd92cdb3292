/*
 * Asks for the language at each call and keeps no choice itself.
 */
#include "ui/tekst.h"

#include "ui/jezyk.h"

namespace zimbrel {

QString tekst(const char* poPolsku, const char* poAngielsku) {
    // The parameter hides the function of the same name, hence the qualified call.
    return QString::fromUtf8(zimbrel::poPolsku() ? poPolsku : poAngielsku);
}

}  // namespace zimbrel
