#include "ui/tekst.h"

#include "start/ustawienia.h"

namespace zimbrel {

QString tekst(const char* poPolsku, const char* poAngielsku) {
    return QString::fromUtf8(ustawienia().poPolsku ? poPolsku : poAngielsku);
}

}  // namespace zimbrel
