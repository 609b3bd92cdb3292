#include "ui/transfer.h"

#include <cstdio>

namespace zimbrel {
namespace {

QString megabajty(double bajty, bool poPolsku) {
    char bufor[64];
    std::snprintf(bufor, sizeof bufor, "%.1f", bajty / 1048576.0);
    QString t = QString::fromLatin1(bufor);
    if (poPolsku) t.replace('.', ',');
    return t;
}

}  // namespace

QString tekstTransferu(std::int64_t zrobione, std::int64_t razem, double szybkosc, bool poPolsku) {
    QString t = megabajty(double(zrobione), poPolsku) + (poPolsku ? " z " : " of ") +
                megabajty(double(razem), poPolsku) + " MB";
    if (szybkosc > 10000) t += ", " + megabajty(szybkosc, poPolsku) + " MB/s";
    return t;
}

}  // namespace zimbrel
