// Pictures of widgets for the interface tests, and colour comparisons with a tolerance.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

// Texts in failure messages as text, not as UTF-16 units.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace zimbrel::testy {

// The widget rendered at one pixel per point, with everything it holds.
inline QImage obrazWidgetu(QWidget& w) {
    QImage obraz(w.size(), QImage::Format_RGB32);
    obraz.fill(Qt::black);
    w.render(&obraz);
    return obraz;
}

inline std::string opisKoloru(QColor k) {
    return "(" + std::to_string(k.red()) + ", " + std::to_string(k.green()) + ", " +
           std::to_string(k.blue()) + ")";
}

// Each component within `tolerancja` of the expected one.
inline ::testing::AssertionResult kolorBliski(QColor jest, QColor ma, int tolerancja = 3) {
    if (std::abs(jest.red() - ma.red()) <= tolerancja &&
        std::abs(jest.green() - ma.green()) <= tolerancja &&
        std::abs(jest.blue() - ma.blue()) <= tolerancja) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "colour " << opisKoloru(jest) << ", expected " << opisKoloru(ma);
}

// The colour `t` of the way from `a` to `b`.
inline QColor posrodku(QColor a, QColor b, double t) {
    return QColor(static_cast<int>(std::lround(a.red() + (b.red() - a.red()) * t)),
                  static_cast<int>(std::lround(a.green() + (b.green() - a.green()) * t)),
                  static_cast<int>(std::lround(a.blue() + (b.blue() - a.blue()) * t)));
}

}  // namespace zimbrel::testy
