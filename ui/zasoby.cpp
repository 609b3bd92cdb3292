#include "ui/zasoby.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QRawFont>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "platform/sekcje.h"

namespace zimbrel {
namespace {

struct Globalne {
    Zasoby z;
    bool ustawione = false;
};

Globalne& globalne() {
    static Globalne g;
    return g;
}

QFont pogrubionaSystemowa(double punkty) {
    QFont f = QGuiApplication::font();
    f.setWeight(QFont::Bold);
    ustawRozmiar(f, punkty);
    return f;
}

// The picture in `bajty` read as `format` (any format Qt reads, told by its content, when
// empty), at no more than the window's size at `skala` pixels per point.
QImage czytajObraz(QByteArray& bajty, const char* format, std::optional<double> skala) {
    QBuffer bufor(&bajty);
    QImageReader czytnik(&bufor, format);
    // A named format loads that one decoder; guessing loads every image plugin there is.
    czytnik.setAutoDetectImageFormat(*format == '\0');
    const QSize rozmiar = czytnik.size();
    if (skala && *skala > 0 && rozmiar.isValid()) {
        // Drawn over the window, the picture never shows more pixels than the window has; the
        // decoder skips the rest, which at twice the window is three quarters of its work.
        const QSize okno(int(std::ceil(szerokoscOkna * *skala)),
                         int(std::ceil(wysokoscOkna * *skala)));
        const QSize mniejszy = rozmiar.boundedTo(okno);
        if (mniejszy != rozmiar) czytnik.setScaledSize(mniejszy);
    }
    return czytnik.read();
}

}  // namespace

QImage obrazTla(const std::optional<std::string>& dane, std::optional<double> skala) {
    if (!dane || dane->empty()) return {};
    QByteArray bajty = QByteArray::fromRawData(dane->data(), qsizetype(dane->size()));
    const bool jpeg = bajty.startsWith("\xFF\xD8\xFF");
    return czytajObraz(bajty, jpeg ? "jpeg" : "", skala);
}

double skalaEkranow() {
    double skala = 1;
    for (const QScreen* ekran : QGuiApplication::screens()) {
        skala = std::max(skala, ekran->devicePixelRatio());
    }
    return skala;
}

void ustawRozmiar(QFont& czcionka, double punkty) {
    double dpi = 96;
    if (QScreen* ekran = QGuiApplication::primaryScreen();
        ekran && ekran->logicalDotsPerInchY() > 0) {
        dpi = ekran->logicalDotsPerInchY();
    }
    czcionka.setPointSizeF(punkty * 72.0 / dpi);
}

QFont czcionka(const std::optional<std::string>& dane, double punkty) {
    if (!dane || dane->empty()) return pogrubionaSystemowa(punkty);
    const QByteArray bajty(dane->data(), qsizetype(dane->size()));
    int id = QFontDatabase::addApplicationFontFromData(bajty);
    QStringList rodziny = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (rodziny.isEmpty()) return pogrubionaSystemowa(punkty);
    const QString rodzina = rodziny.front();
    QFont f(rodzina);
    // Ask for exactly the file's own style (the family may have more, installed elsewhere),
    // so nothing is synthesised.
    QStringList style = QFontDatabase::styles(rodzina);
    QString styl = QRawFont(bajty, punkty).styleName();
    if (!style.contains(styl)) styl = style.isEmpty() ? QString() : style.front();
    if (!styl.isEmpty()) {
        f.setStyleName(styl);
        f.setWeight(QFont::Weight(QFontDatabase::weight(rodzina, styl)));
    }
    ustawRozmiar(f, punkty);
    return f;
}

Zasoby wczytajZasoby(std::optional<double> skala) {
    auto ozdobne = platforma::daneSekcji(ZIMBREL_SEKCJA_OZDOBNE);
    auto zwykle = platforma::daneSekcji(ZIMBREL_SEKCJA_ZWYKLE);
    Zasoby z;
    z.czcionkaTytulu = czcionka(ozdobne, 21);
    z.czcionkaOpisu = czcionka(zwykle, 14.5);
    z.czcionkaGuzika = czcionka(ozdobne, 17);
    z.obrazTla = obrazTla(platforma::daneSekcji(ZIMBREL_SEKCJA_TLO), skala);
    return z;
}

const Zasoby& zasoby() {
    Globalne& g = globalne();
    if (!g.ustawione) {
        ustawZasoby(Zasoby{pogrubionaSystemowa(21), pogrubionaSystemowa(14.5),
                           pogrubionaSystemowa(17), QImage()});
    }
    return g.z;
}

void ustawZasoby(Zasoby z) {
    globalne().z = std::move(z);
    globalne().ustawione = true;
}

QIcon ikonaAplikacji(const std::string& pakiet) {
    QString plik = QString::fromStdString(pakiet + "/Contents/Resources/Zimbrel.icns");
    if (!QFile::exists(plik)) return {};
    QIcon ikona(plik);
    return ikona.availableSizes().isEmpty() ? QIcon() : ikona;
}

}  // namespace zimbrel
