// Paints the application icon at every size a Finder or Dock asks for and writes them as one
// .icns file: the header "icns" with the whole length, then one PNG entry per size.
// Usage: zimbrel-ikona OUT.icns
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdint>
#include <cstdio>

namespace {

// The drawing is made on a 1024-unit canvas and scaled to the size asked for.
QImage ikona(int rozmiar) {
    QImage obraz(rozmiar, rozmiar, QImage::Format_ARGB32_Premultiplied);
    obraz.fill(Qt::transparent);
    QPainter p(&obraz);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(rozmiar / 1024.0, rozmiar / 1024.0);

    // Rounded tile with the night sky of the window.
    const QRectF plytka(100, 100, 824, 824);
    QLinearGradient niebo(0, 100, 0, 924);
    niebo.setColorAt(0, QColor(18, 10, 44));
    niebo.setColorAt(0.7, QColor(52, 30, 100));
    niebo.setColorAt(1, QColor(86, 48, 120));
    p.setPen(Qt::NoPen);
    p.setBrush(niebo);
    p.drawRoundedRect(plytka, 185, 185);

    p.save();
    QPainterPath ksztalt;
    ksztalt.addRoundedRect(plytka, 185, 185);
    p.setClipPath(ksztalt);
    QRadialGradient poswiata(QPointF(700, 300), 380);
    poswiata.setColorAt(0, QColor(255, 236, 200, 120));
    poswiata.setColorAt(1, QColor(255, 236, 200, 0));
    p.setBrush(poswiata);
    p.drawEllipse(QPointF(700, 300), 380, 380);
    p.setBrush(QColor(255, 246, 222));
    p.drawEllipse(QPointF(700, 300), 92, 92);
    const QPointF gwiazdy[] = {{250, 240}, {380, 180}, {520, 290}, {300, 400}, {860, 470}};
    for (QPointF g : gwiazdy) p.drawEllipse(g, 9, 9);
    // Dark hills at the bottom.
    QPainterPath wzgorza;
    wzgorza.moveTo(100, 924);
    wzgorza.lineTo(100, 760);
    wzgorza.cubicTo(300, 660, 520, 760, 680, 700);
    wzgorza.cubicTo(800, 660, 880, 690, 924, 700);
    wzgorza.lineTo(924, 924);
    wzgorza.closeSubpath();
    p.setBrush(QColor(14, 8, 32));
    p.drawPath(wzgorza);
    p.restore();

    // A slanted gold "Z": two bars and a diagonal, in the gradient of the main button.
    QLinearGradient zloto(0, 330, 0, 800);
    zloto.setColorAt(0, QColor(255, 233, 130));
    zloto.setColorAt(1, QColor(255, 120, 50));
    QPainterPath z;
    z.moveTo(330, 340);
    z.lineTo(720, 340);
    z.lineTo(690, 440);
    z.lineTo(480, 690);
    z.lineTo(690, 690);
    z.lineTo(660, 790);
    z.lineTo(270, 790);
    z.lineTo(300, 690);
    z.lineTo(510, 440);
    z.lineTo(300, 440);
    z.closeSubpath();
    p.setPen(QPen(QColor(12, 7, 32), 22, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(zloto);
    p.drawPath(z);
    return obraz;
}

void dopiszLiczbe(QByteArray& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.append(char((v >> s) & 0xff));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication aplikacja(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zimbrel-ikona OUT.icns\n");
        return 2;
    }
    // Entry types holding PNG data, by pixel size.
    const struct {
        const char* typ;
        int rozmiar;
    } wpisy[] = {{"icp4", 16},  {"icp5", 32},  {"icp6", 64},  {"ic07", 128},
                 {"ic08", 256}, {"ic09", 512}, {"ic10", 1024}};
    QByteArray tresc;
    for (auto w : wpisy) {
        QByteArray png;
        QBuffer bufor(&png);
        bufor.open(QIODevice::WriteOnly);
        if (!ikona(w.rozmiar).save(&bufor, "PNG")) return 1;
        tresc.append(w.typ, 4);
        dopiszLiczbe(tresc, std::uint32_t(8 + png.size()));
        tresc.append(png);
    }
    QByteArray plik("icns");
    dopiszLiczbe(plik, std::uint32_t(8 + tresc.size()));
    plik.append(tresc);
    QFile wyjscie(QString::fromLocal8Bit(argv[1]));
    if (!wyjscie.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        wyjscie.write(plik) != plik.size()) {
        std::fprintf(stderr, "zimbrel-ikona: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
