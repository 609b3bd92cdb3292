#include "ui/transfer.h"

#include <charconv>

namespace zimbrel {
namespace {

// One decimal, rounded as "%.1f" does, but never with the C library's locale: "." in English,
// "," in Polish.
QString megabajty(double bajty, bool poPolsku) {
    char bufor[64];
    auto [koniec, blad] =
        std::to_chars(bufor, bufor + sizeof bufor, bajty / 1048576.0, std::chars_format::fixed, 1);
    if (blad != std::errc()) return QStringLiteral("?");
    QString t = QString::fromLatin1(bufor, int(koniec - bufor));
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
