// Paints the launcher's background: a calm night over a lake, a castle on the far hills and a
// pine forest whose dark ground carries the texts and the progress bar at the bottom.
// Usage: zimbrel-tlo OUT.jpg   (1600×1000 pixels, baseline JPEG)
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kSzerokosc = 1600;
constexpr int kWysokosc = 1000;
// The stars, clouds, moon and reflection all take their position from this point, so moving it
// moves the gap in the stars, the tint of the clouds and the streak on the water together.
constexpr QPointF kKsiezyc(1190, 220);

using Losowe = std::mt19937;

// Each call advances the shared generator. Adding, removing or reordering a call therefore changes
// everything random that is painted after it, even with the same seed.
double los(Losowe& g, double od, double doo) {
    return std::uniform_real_distribution<double>(od, doo)(g);
}

// A ridge line across the picture by midpoint displacement: heights at 2^n + 1 points.
std::vector<double> grzbiet(Losowe& g, double poziom, double rozrzut, double gladkosc) {
    // The step is halved down to 1, so `n` must be a power of two for every point to be reached:
    // 512 gives 513 points.
    const int n = 1 << 9;
    std::vector<double> h(n + 1, poziom);
    h[0] = poziom + los(g, -rozrzut, rozrzut) / 2;
    h[n] = poziom + los(g, -rozrzut, rozrzut) / 2;
    double r = rozrzut;
    for (int krok = n; krok > 1; krok /= 2) {
        // Each pass fills the points midway between those already set: first 256, then 128 and
        // 384, and at last all odd indices. Both neighbours are therefore always ready.
        for (int i = krok / 2; i < n; i += krok) {
            h[i] = (h[i - krok / 2] + h[i + krok / 2]) / 2 + los(g, -r, r);
        }
        // Shrinking the displacement at each level makes the detail finer. With `rozrzut` 130 and
        // `gladkosc` 0.55 the first midpoint moves by up to 130 and the next two by up to 71.5; a
        // smaller factor gives a smoother ridge.
        r *= gladkosc;
    }
    return h;
}

// Closes the ridge down to the bottom edge of the picture so that it can be filled. Y grows
// downwards, so a smaller height value is a higher peak.
QPainterPath sylwetka(const std::vector<double>& h) {
    QPainterPath p;
    p.moveTo(0, kWysokosc);
    // The points are spread over the full width, 1600 / 512 = 3.125 pixels apart for a `grzbiet`
    // line. `h` needs at least two points, since the number of gaps is the divisor.
    const double dx = double(kSzerokosc) / (h.size() - 1);
    for (std::size_t i = 0; i < h.size(); ++i) p.lineTo(i * dx, h[i]);
    p.lineTo(kSzerokosc, kWysokosc);
    p.closeSubpath();
    return p;
}

// Covers the whole image, below y 700 with the last colour. It has to be painted first, because a
// new QImage starts with undefined pixels.
void niebo(QPainter& p) {
    QLinearGradient g(0, 0, 0, 700);
    g.setColorAt(0.0, QColor(8, 5, 24));
    g.setColorAt(0.45, QColor(28, 16, 62));
    g.setColorAt(0.8, QColor(62, 34, 104));
    g.setColorAt(1.0, QColor(96, 52, 118));
    p.fillRect(QRectF(0, 0, kSzerokosc, kWysokosc), g);
}

void gwiazdy(QPainter& p, Losowe& g) {
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 700; ++i) {
        double x = los(g, 0, kSzerokosc);
        // The exponent crowds the stars towards the top: a draw of 0.5 gives about 0.33, so y is
        // about 211 instead of 320.
        double y = std::pow(los(g, 0, 1), 1.6) * 640;
        // Keeps stars off the moon's disc and the brightest part of its glow. A skipped star is
        // not replaced, so fewer than 700 may be drawn.
        if (std::hypot(x - kKsiezyc.x(), y - kKsiezyc.y()) < 170) continue;
        // Dims stars towards the horizon; at the lowest y, 640, at most about 29% of the
        // brightness is left.
        double jasnosc = los(g, 0.15, 1.0) * (1.0 - y / 900);
        double r = los(g, 0.5, 1.0) * (jasnosc > 0.8 ? 2.2 : 1.4);
        QColor k = los(g, 0, 1) < 0.2 ? QColor(255, 226, 190) : QColor(226, 228, 255);
        k.setAlphaF(jasnosc);
        p.setBrush(k);
        p.drawEllipse(QPointF(x, y), r, r);
        if (jasnosc > 0.85 && r > 1.8) {
            k.setAlphaF(0.35);
            p.setPen(QPen(k, 1));
            p.drawLine(QPointF(x - 7, y), QPointF(x + 7, y));
            p.drawLine(QPointF(x, y - 7), QPointF(x, y + 7));
            // Without this reset the following stars would get an outline.
            p.setPen(Qt::NoPen);
        }
    }
}

void ksiezyc(QPainter& p) {
    QRadialGradient poswiata(kKsiezyc, 460);
    poswiata.setColorAt(0.0, QColor(255, 236, 200, 110));
    poswiata.setColorAt(0.2, QColor(230, 190, 220, 50));
    poswiata.setColorAt(1.0, QColor(120, 80, 160, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(poswiata);
    p.drawEllipse(kKsiezyc, 460, 460);

    // The gradient's centre sits up and to the left of the disc's, so the disc darkens towards its
    // lower right.
    QRadialGradient tarcza(kKsiezyc + QPointF(-18, -18), 90);
    tarcza.setColorAt(0.0, QColor(255, 250, 232));
    tarcza.setColorAt(1.0, QColor(238, 222, 188));
    p.setBrush(tarcza);
    p.drawEllipse(kKsiezyc, 66, 66);
    // A few soft maria.
    const struct {
        double x, y, r;
    } plamy[] = {{-20, -10, 18}, {14, 18, 13}, {22, -22, 9}, {-8, 30, 8}, {-34, 16, 7}};
    // The offsets are relative to the moon's centre and reach about 45 at most, so the spots stay
    // inside the disc of radius 66.
    for (auto m : plamy) {
        p.setBrush(QColor(200, 180, 160, 60));
        p.drawEllipse(kKsiezyc + QPointF(m.x, m.y), m.r, m.r * 0.85);
    }
}

void chmury(QPainter& p, Losowe& g) {
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 14; ++i) {
        QPointF srodek(los(g, -100, kSzerokosc + 100), los(g, 260, 470));
        double w = los(g, 260, 560), h = los(g, 10, 24);
        // 1 directly below or above the moon, falling to 0 at 700 pixels to either side. At 350
        // pixels it is 0.5, which gives the cloud's core the colour 190, 145, 190.
        double blisko = std::max(0.0, 1.0 - std::abs(srodek.x() - kKsiezyc.x()) / 700);
        QRadialGradient gr(srodek, w / 2);
        gr.setColorAt(0.0, QColor(150 + 80 * blisko, 110 + 70 * blisko, 170 + 40 * blisko, 55));
        gr.setColorAt(1.0, QColor(90, 60, 140, 0));
        p.save();
        p.translate(srodek);
        // Squeezes the circle and its gradient vertically about the cloud's own centre; the two
        // translations keep it in place. With `w` 400 and `h` 20 the factor is 0.1, so the cloud
        // is 400 wide and 40 high.
        p.scale(1.0, h / (w / 2));
        p.translate(-srodek);
        p.setBrush(gr);
        p.drawEllipse(srodek, w / 2, w / 2);
        p.restore();
    }
}

void gory(QPainter& p, Losowe& g) {
    struct Warstwa {
        double poziom, rozrzut, gladkosc;
        QColor gora, dol;
    };
    const Warstwa warstwy[] = {
        {540, 130, 0.55, QColor(84, 52, 128), QColor(92, 56, 128)},
        {630, 90, 0.52, QColor(44, 26, 82), QColor(56, 32, 92)},
    };
    // The far, paler range comes first so that the nearer one overlaps it. Both are filled down to
    // the bottom edge, and the lake later covers their lower part.
    for (const Warstwa& w : warstwy) {
        QLinearGradient gr(0, w.poziom - 150, 0, 760);
        gr.setColorAt(0, w.gora);
        gr.setColorAt(1, w.dol);
        p.setPen(Qt::NoPen);
        p.setBrush(gr);
        p.drawPath(sylwetka(grzbiet(g, w.poziom, w.rozrzut, w.gladkosc)));
    }
}

// A small castle on the left hill, with warm windows.
void zamek(QPainter& p) {
    const QColor mur(30, 18, 60);
    p.setPen(Qt::NoPen);
    p.setBrush(mur);
    QPainterPath wzgorze;
    wzgorze.moveTo(180, 720);
    wzgorze.cubicTo(260, 610, 480, 600, 600, 720);
    wzgorze.closeSubpath();
    p.drawPath(wzgorze);

    struct Wieza {
        double x, szer, gora;
    };
    const Wieza wieze[] = {{300, 34, 520}, {352, 52, 470}, {420, 30, 545}, {455, 40, 505}};
    p.drawRect(QRectF(290, 575, 220, 80));
    // Battlements 9 wide with gaps of 7. They end at y 577, two pixels into the wall that starts
    // at 575, so no seam shows.
    for (double x = 290; x < 510; x += 16) p.drawRect(QRectF(x, 565, 9, 12));
    for (const Wieza& w : wieze) {
        p.drawRect(QRectF(w.x, w.gora, w.szer, 660 - w.gora));
        QPainterPath dach;
        dach.moveTo(w.x - 5, w.gora);
        // The roof rises 1.4 times the tower's width. For the tower at 352, 52 wide with its top
        // at 470, the tip is at about (378, 397), where the flagpole starts; moving that tower
        // means moving the pole and flag too.
        dach.lineTo(w.x + w.szer / 2, w.gora - w.szer * 1.4);
        dach.lineTo(w.x + w.szer + 5, w.gora);
        dach.closeSubpath();
        p.drawPath(dach);
    }
    // Flag on the keep.
    p.setPen(QPen(mur, 2));
    p.drawLine(QPointF(378, 397), QPointF(378, 370));
    p.setPen(Qt::NoPen);
    QPainterPath flaga;
    flaga.moveTo(378, 370);
    flaga.quadTo(390, 366, 400, 374);
    flaga.lineTo(378, 380);
    p.drawPath(flaga);

    const QPointF okna[] = {{368, 500}, {388, 500}, {312, 560}, {465, 540},
                            {430, 580}, {340, 610}, {400, 615}, {480, 605}};
    for (QPointF o : okna) {
        // The glow goes under its own pane, so the pane keeps its full colour.
        QRadialGradient blask(o, 26);
        blask.setColorAt(0, QColor(255, 190, 100, 110));
        blask.setColorAt(1, QColor(255, 150, 60, 0));
        p.setBrush(blask);
        p.drawEllipse(o, 26, 26);
        p.setBrush(QColor(255, 214, 130));
        p.drawRoundedRect(QRectF(o.x() - 3, o.y() - 6, 6, 11), 3, 3);
    }
}

void jezioro(QPainter& p, Losowe& g) {
    const double brzeg = 700;
    QLinearGradient woda(0, brzeg, 0, 860);
    woda.setColorAt(0, QColor(58, 34, 100));
    woda.setColorAt(1, QColor(22, 13, 52));
    p.setPen(Qt::NoPen);
    p.setBrush(woda);
    p.drawRect(QRectF(0, brzeg, kSzerokosc, 200));
    // The moon's broken reflection.
    for (int i = 0; i < 60; ++i) {
        // The strips run from y 706 to about 848. On the way down they get narrower (from 80 to
        // about 33 before the random factor), scatter further sideways and fade. Dividing by 70
        // rather than 60 keeps the last strips faintly visible.
        double y = brzeg + 6 + i * 2.4;
        double szer = (80 - i * 0.8) * los(g, 0.4, 1.2);
        double x = kKsiezyc.x() + los(g, -30, 30) * (1 + i / 30.0);
        QColor k(255, 236, 196, int(170 * (1 - i / 70.0) * los(g, 0.4, 1.0)));
        p.setBrush(k);
        p.drawRoundedRect(QRectF(x - szer / 2, y, szer, 1.6), 0.8, 0.8);
    }
    // Faint ripples.
    for (int i = 0; i < 90; ++i) {
        double y = los(g, brzeg + 8, 840);
        double x = los(g, 0, kSzerokosc), szer = los(g, 20, 90);
        p.setBrush(QColor(150, 120, 200, int(los(g, 10, 35))));
        p.drawRect(QRectF(x, y, szer, 1));
    }
    // Mist over the water.
    for (int i = 0; i < 10; ++i) {
        QPointF s(los(g, 0, kSzerokosc), los(g, 690, 740));
        QRadialGradient m(s, 300);
        m.setColorAt(0, QColor(190, 160, 220, 38));
        m.setColorAt(1, QColor(190, 160, 220, 0));
        p.save();
        p.translate(s);
        // Flattens each round patch of radius 300 to 36 above and below its centre, so the mist
        // spreads along the shoreline and softens it.
        p.scale(1, 0.12);
        p.translate(-s);
        p.setBrush(m);
        p.drawEllipse(s, 300, 300);
        p.restore();
    }
}

// One pine: a trunk and stacked, slightly ragged tiers.
void sosna(QPainter& p, Losowe& g, double x, double dol, double wys, const QColor& k) {
    p.setBrush(k);
    p.drawRect(QRectF(x - wys * 0.02, dol - wys * 0.15, wys * 0.04, wys * 0.16));
    const int pietra = 7;
    for (int i = 0; i < pietra; ++i) {
        double t = double(i) / pietra;
        // Tiers start about 0.12 `wys` apart but are 0.24 `wys` high, so each covers about half of
        // the one below and no gaps open. For a foot at 706 and height 100, the lowest tier spans
        // y 672 to 696.
        double podstawa = dol - wys * 0.1 - wys * 0.85 * t;
        double polowa = wys * 0.26 * (1 - t * 0.8) * los(g, 0.9, 1.1);
        double szczyt = podstawa - wys * 0.24;
        QPainterPath w;
        w.moveTo(x, szczyt);
        w.lineTo(x + polowa, podstawa);
        w.quadTo(x, podstawa - wys * 0.05, x - polowa, podstawa);
        w.closeSubpath();
        p.drawPath(w);
    }
}

void las(QPainter& p, Losowe& g) {
    p.setPen(Qt::NoPen);
    // The far shore: a low row of small trees.
    const QColor daleki(34, 20, 70);
    // The trees stand at y 706, just below the shoreline, and are drawn over the mist. Starting
    // and ending outside the picture avoids a bare strip at the sides.
    for (double x = -10; x < kSzerokosc + 10; x += los(g, 9, 20)) {
        sosna(p, g, x, 706, los(g, 26, 52), daleki);
    }
    // The near bank and the ground that carries the texts.
    QPainterPath brzeg;
    // The ground must hide everything below it: the water stops at y 900, and the mountains would
    // show through underneath.
    brzeg.moveTo(0, 820);
    brzeg.cubicTo(400, 790, 900, 812, 1600, 790);
    brzeg.lineTo(1600, 1000);
    brzeg.lineTo(0, 1000);
    brzeg.closeSubpath();
    QLinearGradient ziemia(0, 790, 0, 1000);
    ziemia.setColorAt(0, QColor(20, 11, 44));
    ziemia.setColorAt(1, QColor(12, 7, 30));
    p.setBrush(ziemia);
    p.drawPath(brzeg);
    // Tall pines at both edges, low ones between them.
    const QColor bliski(12, 6, 28);
    for (double x = -30; x < kSzerokosc + 30; x += los(g, 22, 46)) {
        double odKrawedzi = std::min(x, kSzerokosc - x);
        // Edge pines shrink with distance from the edge: the factor is 1 at the edge and about
        // 0.57 near 260 pixels in, where the low trees take over. Outside the picture the distance
        // is negative, so those trees come out slightly taller.
        double wys = odKrawedzi < 260 ? los(g, 330, 520) * (1 - odKrawedzi / 600) : los(g, 60, 130);
        // Feet between 830 and 860 lie below the upper edge of the ground, so the trunks stand in
        // it.
        sosna(p, g, x, 840 + los(g, -10, 20), wys, bliski);
    }
}

// Leaves the picture unchanged within about 578 pixels of the centre (55% of 1050) and darkens it
// from there outwards, most strongly in the bottom corners. It has to come last to tint all layers
// alike.
void winieta(QPainter& p) {
    QRadialGradient w(QPointF(kSzerokosc / 2.0, kWysokosc * 0.42), 1050);
    w.setColorAt(0.55, QColor(0, 0, 0, 0));
    w.setColorAt(1.0, QColor(4, 2, 14, 150));
    p.fillRect(QRectF(0, 0, kSzerokosc, kWysokosc), w);
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QGuiApplication is constructed, which picks the platform plugin; with
    // "offscreen" the program runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication aplikacja(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zimbrel-tlo OUT.jpg\n");
        return 2;
    }
    QImage obraz(kSzerokosc, kWysokosc, QImage::Format_RGB32);
    // The fixed seed gives the same picture on each run of the same build.
    Losowe g(20260101);
    {
        // The inner block ends the painter before the image is written. The calls inside go from
        // back to front, and the order also fixes which random numbers each one receives.
        QPainter p(&obraz);
        p.setRenderHint(QPainter::Antialiasing);
        niebo(p);
        gwiazdy(p, g);
        chmury(p, g);
        // Painted after the clouds, so the glow lightens them and the disc is not veiled.
        ksiezyc(p);
        gory(p, g);
        zamek(p);
        jezioro(p, g);
        las(p, g);
        winieta(p);
    }
    // The format is named explicitly, so the output is JPEG whatever extension the path has.
    QImageWriter zapis(QString::fromLocal8Bit(argv[1]), "jpeg");
    zapis.setQuality(86);
    zapis.setOptimizedWrite(true);
    if (!zapis.write(obraz)) {
        std::fprintf(stderr, "zimbrel-tlo: %s\n", qPrintable(zapis.errorString()));
        return 1;
    }
    return 0;
}
