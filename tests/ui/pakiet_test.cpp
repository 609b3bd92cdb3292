// The preview program as built: its bundle, its asset sections, and how it starts when a
// section is missing or broken.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "platform/sekcje.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel {
namespace {

using platforma::sekcjaPliku;
using testy::czytajPlik;

const std::string kPakiet = std::string(ZIMBREL_BUDOWA) + "/zimbrel-podglad.app";
const std::string kProgram = kPakiet + "/Contents/MacOS/zimbrel-podglad";
const std::string kOzdobne = std::string(ZIMBREL_ZASOBY) + "/ChakraPetch_700Bold.ttf";
const std::string kZwykle = std::string(ZIMBREL_ZASOBY) + "/Sarabun_600SemiBold.ttf";

// Both files must be present. With only one of them the tests below act as if neither had been
// fetched.
bool saCzcionki() {
    return std::filesystem::exists(kOzdobne) && std::filesystem::exists(kZwykle);
}

// What the preview reports with --uklad: fonts, picture, buttons.
struct Uklad {
    std::map<std::string, std::string> czcionki;  // "tytulu" → family
    std::string obraz;
    struct Guzik {
        int x, y, w, h;
        // Label width as measured by the program. It may be fractional, while the button rectangle
        // is in whole pixels.
        double etykieta;
    };
    std::vector<Guzik> guziki;
    // Stays -1 if the program could not be launched. Otherwise it is the raw status from pclose,
    // so only 0 means a normal exit with code 0.
    int kod = -1;
};

// Runs the program through the shell and parses its standard output; stderr is dropped. The
// program path is quoted here but the arguments go in as they are, so callers must quote any paths
// in them.
Uklad uruchom(const std::string& program, const std::string& argumenty) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Uklad u;
    std::string polecenie = "'" + program + "' --uklad " + argumenty + " 2>/dev/null";
    FILE* wy = ::popen(polecenie.c_str(), "r");
    if (!wy) return u;
    std::string tekst;
    char bufor[4096];
    while (std::size_t n = std::fread(bufor, 1, sizeof bufor, wy)) tekst.append(bufor, n);
    u.kod = ::pclose(wy);
    std::istringstream linie(tekst);
    for (std::string l; std::getline(linie, l);) {
        // For "czcionka tytulu: Chakra Petch | ..." the colon is at 15 and " | " at 29, so the key
        // is the 6 characters from 9 and the family the 12 characters from 17.
        if (l.rfind("czcionka ", 0) == 0) {
            auto dwukropek = l.find(':'), kreska = l.find(" | ");
            u.czcionki[l.substr(9, dwukropek - 9)] =
                l.substr(dwukropek + 2, kreska - dwukropek - 2);
        } else if (l.rfind("obraz: ", 0) == 0) {
            u.obraz = l.substr(7);
        } else if (l.rfind("guzik: ", 0) == 0) {
            // Zeroed first, so a field that sscanf does not reach reads as 0 instead of an
            // indeterminate value.
            Uklad::Guzik g{};
            std::sscanf(l.c_str(), "guzik: %d %d %d %d | %lf", &g.x, &g.y, &g.w, &g.h, &g.etykieta);
            u.guziki.push_back(g);
        }
    }
    return u;
}

// Buttons sized by their measured labels: w + 52 wide, right-aligned, 12 apart.
void sprawdzRzad(const Uklad& u) {
    // Right edge of the next button; the list runs from right to left. A label 100 wide gives x =
    // 616 and a right edge of 768, and the next button must then end at 604.
    double prawa = 768;
    for (const auto& g : u.guziki) {
        // One pixel of tolerance absorbs the rounding of fractional label widths to integer
        // coordinates.
        EXPECT_NEAR(g.x, prawa - (g.etykieta + 52), 1.0);
        EXPECT_NEAR(g.x + g.w, prawa, 1.0);
        EXPECT_EQ(g.y, 430);
        EXPECT_EQ(g.h, 45);
        prawa -= g.etykieta + 52 + 12;
    }
}

// Each test gets its own fixture object and so its own folder, and the built program itself is
// never modified.
class Pakiet : public ::testing::Test {
  protected:
    // A copy of the preview program changed by `objcopy ARGS`.
    std::string kopia(const std::string& argumenty) {
        std::string program = folder / "zimbrel-podglad";
        // Throws if the target already exists, so a test can call this only once.
        std::filesystem::copy_file(kProgram, program);
        std::string polecenie = "objcopy " + argumenty + " '" + program + "'";
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(std::system(polecenie.c_str()), 0) << polecenie;
        return program;
    }

    testy::FolderTymczasowy folder;
};

TEST_F(Pakiet, BundleHoldsIconPropertyListAndAssetSections) {
    ASSERT_TRUE(std::filesystem::exists(kProgram));
    EXPECT_EQ(czytajPlik(kPakiet + "/Contents/Resources/Zimbrel.icns"),
              czytajPlik(std::string(ZIMBREL_ZRODLA) + "/resources/Zimbrel.icns"));
    std::string plist = czytajPlik(kPakiet + "/Contents/Info.plist");
    EXPECT_EQ(sekcjaPliku(kProgram, ".zimbrel.info_plist"), plist);
    // The tabs and line breaks are part of the match, so reindenting the property list fails these
    // checks.
    for (const char* wpis : {"<key>CFBundleExecutable</key>\n\t<string>zimbrel-podglad</string>",
                             "<key>CFBundleIconFile</key>\n\t<string>Zimbrel</string>",
                             "<key>LSMinimumSystemVersion</key>\n\t<string>13.3</string>",
                             "<string>public.app-category.role-playing-games</string>",
                             "<key>NSAllowsLocalNetworking</key>\n\t\t<true/>"}) {
        EXPECT_NE(plist.find(wpis), std::string::npos) << wpis;
    }
    // Compared whole but reported briefly: these are binary files.
    EXPECT_TRUE(sekcjaPliku(kProgram, ".zimbrel.tlo") ==
                czytajPlik(std::string(ZIMBREL_ZRODLA) + "/resources/tlo.jpg"));
    if (saCzcionki()) {
        EXPECT_TRUE(sekcjaPliku(kProgram, ".zimbrel.ozdobne") == czytajPlik(kOzdobne));
        EXPECT_TRUE(sekcjaPliku(kProgram, ".zimbrel.zwykle") == czytajPlik(kZwykle));
    } else {
        // Without the typefaces the sections must be absent altogether, not present and empty.
        EXPECT_FALSE(sekcjaPliku(kProgram, ".zimbrel.ozdobne").has_value());
        EXPECT_FALSE(sekcjaPliku(kProgram, ".zimbrel.zwykle").has_value());
    }
}

TEST_F(Pakiet, WithoutSectionsStartsWithFallbacksAndMeasuresItsFont) {
    Uklad pelny = uruchom(kProgram, "--po-angielsku --ekran brakSieciAleMozna");
    ASSERT_EQ(pelny.kod, 0);
    EXPECT_EQ(pelny.obraz, "1600x1000");
    // Fatal, because sprawdzRzad checks nothing on an empty list and guziki[1] is read at the end
    // of the test.
    ASSERT_EQ(pelny.guziki.size(), 2u);
    sprawdzRzad(pelny);

    std::string program = kopia(
        "--remove-section .zimbrel.tlo --remove-section .zimbrel.ozdobne "
        "--remove-section .zimbrel.zwykle");
    std::string png = folder / "ekran.png";
    Uklad bez = uruchom(program, "--po-angielsku --ekran brakSieciAleMozna --png '" + png + "'");
    ASSERT_EQ(bez.kod, 0);
    EXPECT_EQ(bez.obraz, "0x0");
    ASSERT_EQ(bez.guziki.size(), 2u);
    sprawdzRzad(bez);
    // With both typeface sections gone, title, button and description must all report the same
    // family.
    EXPECT_EQ(bez.czcionki["tytulu"], bez.czcionki["guzika"]);
    EXPECT_EQ(bez.czcionki["tytulu"], bez.czcionki["opisu"]);

    // The plain background colour where the picture would be.
    QImage obraz(QString::fromStdString(png));
    // An image that failed to load is null and has size 0x0, so this stops the test before any
    // pixel is read.
    ASSERT_EQ(obraz.size(), QSize(800, 500));
    for (QPoint p : {QPoint(400, 100), QPoint(100, 300), QPoint(700, 380)}) {
        EXPECT_EQ(obraz.pixelColor(p), QColor(22, 13, 52)) << p.x() << "," << p.y();
    }

    // Skipping only here lets the fallback checks above run even without the typefaces; the rest
    // needs a full build that differs from the stripped one.
    if (!saCzcionki()) GTEST_SKIP() << "typefaces not fetched: the full build falls back too";
    EXPECT_EQ(pelny.czcionki["tytulu"], "Chakra Petch");
    EXPECT_NE(bez.czcionki["tytulu"], "Chakra Petch");
    EXPECT_NE(pelny.guziki[1].w, bez.guziki[1].w) << "widths come from the font in use";
}

TEST_F(Pakiet, ABrokenBodyTypefaceChangesOnlyTheDescriptionFont) {
    if (!saCzcionki()) GTEST_SKIP() << "typefaces not fetched";
    testy::zapiszPlik(folder / "nie-czcionka", "to nie jest czcionka");
    // Only the body typeface section is replaced, with plain text. The display typeface and the
    // picture stay intact, so the title, button and picture checks must still give their normal
    // results.
    std::string program =
        kopia("--update-section .zimbrel.zwykle='" + (folder / "nie-czcionka") + "'");
    Uklad u = uruchom(program, "--po-polsku --ekran graDziala");
    ASSERT_EQ(u.kod, 0);
    EXPECT_EQ(u.czcionki["tytulu"], "Chakra Petch");
    EXPECT_EQ(u.czcionki["guzika"], "Chakra Petch");
    // rfind from position 0 returns 0 only for a prefix, so this rejects any family name starting
    // with "Sarabun", not just the exact name.
    EXPECT_NE(u.czcionki["opisu"].rfind("Sarabun", 0), 0u);
    EXPECT_EQ(u.obraz, "1600x1000");
    sprawdzRzad(u);
}

}  // namespace
}  // namespace zimbrel
