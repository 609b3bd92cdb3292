// The fonts and the background picture, made once at start from the program's own file.
#pragma once

#include <QFont>
#include <QIcon>
#include <QImage>
#include <optional>
#include <string>

namespace zimbrel {

inline constexpr double szerokoscOkna = 800;
inline constexpr double wysokoscOkna = 500;

struct Zasoby {
    QFont czcionkaTytulu;  // decorative, 21 points
    QFont czcionkaOpisu;   // body, 14.5 points
    QFont czcionkaGuzika;  // decorative, 17 points
    QImage obrazTla;       // null when there is no picture
};

// `punkty` interface points as a Qt font size (Qt points assume 72 per inch of the screen's
// logical resolution, so they are converted: 14.5 points come out as 14.5 logical pixels).
void ustawRozmiar(QFont& czcionka, double punkty);

// A font of `punkty` points from TrueType bytes, used by this process only; the bold system
// font of that size when there are no bytes or they are no font. Needs the application object.
QFont czcionka(const std::optional<std::string>& dane, double punkty);

// A picture from its file's bytes (read fastest when they are JPEG), decoded at no more than the
// window's size at `skala` pixels per point (whole when `skala` is absent); null when there are
// no bytes or they are no picture.
QImage obrazTla(const std::optional<std::string>& dane, std::optional<double> skala);

// The most pixels per point of any screen, at least 1. Needs the application object.
double skalaEkranow();

// The assets from the sections of the running program, the picture decoded as `obrazTla` does
// at `skala`; whatever is missing or broken falls back (bold system font, no picture). Needs
// the application object; nothing is logged.
Zasoby wczytajZasoby(std::optional<double> skala);

// The process-wide assets: set once at start, read by every redraw. Before ustawZasoby they
// are the fallbacks.
const Zasoby& zasoby();
void ustawZasoby(Zasoby z);

// The application icon from `pakiet` + "/Contents/Resources/Zimbrel.icns"; a null icon when
// the file is missing or unreadable.
QIcon ikonaAplikacji(const std::string& pakiet);

}  // namespace zimbrel
