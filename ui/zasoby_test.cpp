/*
 * Checks how fonts, the background picture and the application icon are built from raw bytes or a
 * bundle folder, and what comes back when those are absent or broken. Each group feeds good and
 * bad input to one loader and compares sizes, weights and null results. Real assets are read from
 * the directories in ZIMBREL_ZASOBY and ZIMBREL_ZRODLA. The font checks go through punkty(), which
 * asks the primary screen for its resolution, so a QGuiApplication must exist before they run.
 */
#include "ui/zasoby.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <filesystem>

#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel {
namespace {

using testy::czytajPlik;

// The font's size in logical pixels, which are interface points.
double punkty(const QFont& f) {
    // A point is 1/72 inch: at 96 dpi, 10.875 pt gives 10.875 * 96 / 72 = 14.5. A font sized in
    // pixels reports -1 from pointSizeF() and would fail the checks.
    return f.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 72.0;
}

TEST(Czcionka, NoBytesOrNoFontGiveTheBoldSystemFontOfThatSize) {
    // Absent, empty and undecodable data must all take the same fallback.
    for (const std::optional<std::string>& dane :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("to nie jest czcionka, tylko tekst")}) {
        QFont f = czcionka(dane, 14.5);
        EXPECT_NEAR(punkty(f), 14.5, 1e-6);
        EXPECT_EQ(f.weight(), QFont::Bold);
        EXPECT_EQ(f.family(), QGuiApplication::font().family());
    }
}

TEST(Czcionka, TypefaceFromBytesAtItsOwnWeight) {
    const std::string plik = std::string(ZIMBREL_ZASOBY) + "/ChakraPetch_700Bold.ttf";
    if (!std::filesystem::exists(plik)) GTEST_SKIP() << "typeface not fetched: " << plik;
    QFont tytul = czcionka(czytajPlik(plik), 21), guzik = czcionka(czytajPlik(plik), 17);
    EXPECT_EQ(QFontInfo(tytul).family(), "Chakra Petch");
    EXPECT_EQ(tytul.weight(), QFont::Bold);
    EXPECT_NEAR(punkty(tytul), 21, 1e-6);
    // Compares measured line heights, so the size has to reach the rendered face and not just the
    // QFont fields. The expected ratio is about 1.235.
    EXPECT_NEAR(QFontMetricsF(tytul).height() / QFontMetricsF(guzik).height(), 21 / 17.0, 0.05);
    // The two sizes are separate values: changing one leaves the other.
    ustawRozmiar(guzik, 30);
    EXPECT_NEAR(punkty(tytul), 21, 1e-6);

    const std::string sarabun = std::string(ZIMBREL_ZASOBY) + "/Sarabun_600SemiBold.ttf";
    if (std::filesystem::exists(sarabun)) {
        QFont opis = czcionka(czytajPlik(sarabun), 14.5);
        EXPECT_TRUE(QFontInfo(opis).family().startsWith("Sarabun"));
        // DemiBold differs from the fallback's Bold, so this shows the weight comes from the
        // typeface itself.
        EXPECT_EQ(opis.weight(), QFont::DemiBold);
    }
}

TEST(Zasoby, WithoutSectionsEverythingFallsBack) {
    // This test program carries no asset sections.
    Zasoby z = wczytajZasoby(2);
    EXPECT_TRUE(z.obrazTla.isNull());
    EXPECT_NEAR(punkty(z.czcionkaTytulu), 21, 1e-6);
    EXPECT_NEAR(punkty(z.czcionkaOpisu), 14.5, 1e-6);
    EXPECT_NEAR(punkty(z.czcionkaGuzika), 17, 1e-6);
    EXPECT_EQ(z.czcionkaOpisu.weight(), QFont::Bold);
}

TEST(Zasoby, BackgroundPictureIsABaselineJpegOfTwicetheWindow) {
    const std::string dane = czytajPlik(std::string(ZIMBREL_ZRODLA) + "/resources/tlo.jpg");
    ASSERT_FALSE(dane.empty());
    EXPECT_LT(dane.size(), 300u * 1024);
    QImage obraz = QImage::fromData(QByteArray::fromStdString(dane), "JPEG");
    EXPECT_EQ(obraz.size(), QSize(1600, 1000));
    // Baseline: a SOF0 frame with three components, no progressive SOF2.
    auto sof0 = dane.find("\xFF\xC0");
    ASSERT_NE(sof0, std::string::npos);
    // After the two marker bytes come length (2), precision (1), height (2) and width (2), which
    // puts the component count at offset 9.
    EXPECT_EQ(static_cast<unsigned char>(dane[sof0 + 9]), 3);
    // In compressed scan data an FF is followed by 00 or a restart marker, so this pair can't turn
    // up there by chance.
    EXPECT_EQ(dane.find("\xFF\xC2"), std::string::npos);
}

// The picture is decoded at no more than the window's pixels at the screens' scale, never
// enlarged, cropped or lost; any other format is still read, broken bytes give no picture.
TEST(ObrazTla, DecodedAtTheWindowsPixelsWhateverItsFormat) {
    const std::string jpeg = czytajPlik(std::string(ZIMBREL_ZRODLA) + "/resources/tlo.jpg");
    QByteArray png;
    {
        QImage obraz(1000, 400, QImage::Format_RGB32);
        obraz.fill(Qt::red);
        // The buffer writes straight into `png`; the block closes it before those bytes are used.
        QBuffer bufor(&png);
        bufor.open(QIODevice::WriteOnly);
        ASSERT_TRUE(obraz.save(&bufor, "PNG"));
    }
    const struct {
        std::optional<std::string> dane;
        std::optional<double> skala;
        // Each side is capped separately: the 1000x400 PNG at scale 1 becomes 800x400, its height
        // already being under 500. A null image has size 0x0.
        QSize rozmiar;
    } przypadki[] = {
        {jpeg, 1, {800, 500}},
        {jpeg, 1.5, {1200, 750}},
        {jpeg, 2, {1600, 1000}},
        {jpeg, 3, {1600, 1000}},
        {jpeg, std::nullopt, {1600, 1000}},
        {png.toStdString(), 1, {800, 400}},
        {png.toStdString(), std::nullopt, {1000, 400}},
        {"to nie jest obraz", 1, {0, 0}},
        {std::string(), 1, {0, 0}},
        {std::nullopt, 1, {0, 0}},
    };
    for (const auto& p : przypadki) {
        QImage obraz = obrazTla(p.dane, p.skala);
        EXPECT_EQ(obraz.size(), p.rozmiar) << p.rozmiar.width() << " " << p.skala.value_or(0);
    }

    // Scaled, not cropped: the small picture matches the whole one drawn small.
    QImage maly = obrazTla(jpeg, 1), duzy = obrazTla(jpeg, std::nullopt);
    // Exactly half of 1600x1000, so ignoring the aspect ratio distorts nothing.
    QImage zmniejszony = duzy.scaled(800, 500, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (QPoint p : {QPoint(10, 10), QPoint(595, 110), QPoint(400, 250), QPoint(790, 490)}) {
        QColor a = maly.pixelColor(p), b = zmniejszony.pixelColor(p);
        // The summed channel difference may reach 30 of 765, leaving room for different smoothing
        // filters.
        EXPECT_LE(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                      std::abs(a.blue() - b.blue()),
                  30)
            << p.x() << "," << p.y();
    }
}

TEST(IkonaAplikacji, ReadFromTheBundleOrNothing) {
    testy::FolderTymczasowy pakiet;
    EXPECT_TRUE(ikonaAplikacji(pakiet.sciezka()).isNull());

    std::filesystem::create_directories(pakiet / "Contents/Resources");
    testy::zapiszPlik(pakiet / "Contents/Resources/Zimbrel.icns", "zepsuta");
    EXPECT_TRUE(ikonaAplikacji(pakiet.sciezka()).isNull());

    // The broken icon still occupies this path, so without overwrite_existing the copy would
    // throw.
    std::filesystem::copy_file(std::string(ZIMBREL_ZRODLA) + "/resources/Zimbrel.icns",
                               pakiet / "Contents/Resources/Zimbrel.icns",
                               std::filesystem::copy_options::overwrite_existing);
    QIcon ikona = ikonaAplikacji(pakiet.sciezka());
    ASSERT_FALSE(ikona.isNull());
    EXPECT_GE(ikona.availableSizes().size(), 5);
    EXPECT_FALSE(ikona.pixmap(512, 512).isNull());
}

}  // namespace
}  // namespace zimbrel
