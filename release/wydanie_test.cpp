/*
 * Checks how release descriptors are read, written and verified, using keys that the tests hold
 * themselves. The parsing tests take a signed part such as `wzor`, change it, sign it with
 * `KluczTestowy` and hand the result to `czytajWydanie` with the matching public key. A refusal
 * can have two causes: bad fields under a good signature leave the log untouched, while a
 * signature that does not match also logs a line. The fixture sends the log into a temporary
 * folder so that a test can tell which of the two happened. The later tests call `sprawdzPodpis`
 * directly and compare the built-in key with the developer key.
 */
#include "release/wydanie.h"

#include <gtest/gtest.h>

#include "shared/log.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"
#include "tests/wspolne/podpis_testowy.h"

namespace zimbrel {
namespace {

using testy::KluczTestowy;

const std::string kSpis(64, 'a');
const std::string kLauncher = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A correct signed part; the cases below change it.
std::string wzor() {
    // The lengths 1000, 300, 5000 and 0 all differ, so a reader that mixed two of them up would
    // fail the comparison. The text ends in LF, so a case can append a further line or "podpis "
    // directly.
    return "ZIMBREL1\nnumer 7\nspis " + kSpis + " 1000 300\nlauncher " + kLauncher +
           " 5000 0\nadres https://a.example/aktualizacje/\nadres https://b.example/x\n";
}

class CzytajWydanie : public testing::Test {
  protected:
    // A key that does not work would make the expected refusals pass for the wrong reason, so this
    // ASSERT stops the test before its body runs.
    void SetUp() override {
        ASSERT_TRUE(klucz.dziala());
        ustawSciezkeLogu(folder / "log.txt");
    }
    // TearDown runs before the fixture's members are destroyed, so the log path is moved away
    // while `folder` still exists.
    void TearDown() override { ustawSciezkeLogu(""); }

    // How many lines the log holds.
    std::size_t linieLogu() const {
        std::string log = testy::czytajPlik(folder / "log.txt");
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
    }

    testy::FolderTymczasowy folder;
    KluczTestowy klucz;
};

TEST_F(CzytajWydanie, ReadsEveryField) {
    std::optional<Wydanie> w = czytajWydanie(klucz.podpisanyTekst(wzor()), klucz.publiczny());
    ASSERT_TRUE(w);
    // The defaulted `operator==` compares all fields, so a field that the reader leaves unset
    // shows up as a difference here.
    Wydanie oczekiwane;
    oczekiwane.numer = 7;
    oczekiwane.spis = kSpis;
    oczekiwane.spisIle = 1000;
    oczekiwane.spisSpakowany = 300;
    oczekiwane.launcher = Kawalek{kLauncher, 5000, 0};
    oczekiwane.adresy = {"https://a.example/aktualizacje/", "https://b.example/x"};
    EXPECT_EQ(*w, oczekiwane);
    EXPECT_EQ(linieLogu(), 0u);

    // The writer gives the same text back, and it reads back as the same fields.
    EXPECT_EQ(czescPodpisanaWydania(oczekiwane), wzor());
    // The signature is made over the writer's own output, so this passes only if writer and reader
    // agree on exactly which bytes are covered, including the last LF.
    const std::string caly =
        tekstWydania(oczekiwane, klucz.podpisz(czescPodpisanaWydania(oczekiwane)));
    EXPECT_EQ(czytajWydanie(caly, klucz.publiczny()), oczekiwane);
    EXPECT_EQ(czytajWydanie(testy::podpisaneWydanie(oczekiwane, klucz), klucz.publiczny()),
              oczekiwane);
}

// Signed parts that are correctly signed: what is read from them, or nothing (silently).
TEST_F(CzytajWydanie, FieldRulesOnSignedTexts) {
    const std::string glowa = "ZIMBREL1\n";
    const std::string spis = "spis " + kSpis + " 1000 300\n";
    const std::string launcher = "launcher " + kLauncher + " 5000 0\n";
    // `numer` 0 can stand for "refused" because the reader accepts no descriptor numbered 0 or
    // below. The cases fix the edges of the format: lengths run from 1 to 67108863, so 67108864 is
    // refused, yet the launcher's last number may be -4. Words are split at spaces only, so
    // "numer" with a tab and 5 is one unknown word and leaves the number missing. An empty line
    // may come before "ZIMBREL1", but a space or CR on that line may not.
    struct Przypadek {
        const char* nazwa;
        std::string tekst;
        std::int64_t numer;  // 0: nothing expected
    } przypadki[] = {
        {"minimal", glowa + "numer 1\n" + spis + launcher, 1},
        {"plus sign", glowa + "numer +5\n" + spis + launcher, 5},
        {"further words ignored", glowa + "numer 5 6 x\n" + spis + launcher, 5},
        {"later line wins", glowa + "numer 3\n" + spis + launcher + "numer 9\n", 9},
        {"any order", glowa + launcher + spis + "numer 4\n", 4},
        {"empty, one-word and unknown lines",
         "\n" + glowa + "\nnumer\n  \nxyz 1 2\n" + "numer 2\n\n" + spis + launcher + "\n\n", 2},
        {"runs of spaces", glowa + "  numer   6  \n" + spis + launcher, 6},
        {"earlier podpis line is an unknown key", glowa + "podpis 00\nnumer 8\n" + spis + launcher,
         8},
        {"largest lengths",
         glowa + "numer 1\nspis " + kSpis + " 67108863 0\nlauncher " + kLauncher + " 67108863 -4\n",
         1},
        {"numer 0", glowa + "numer 0\n" + spis + launcher, 0},
        {"numer -3", glowa + "numer -3\n" + spis + launcher, 0},
        {"numer 5x", glowa + "numer 5x\n" + spis + launcher, 0},
        {"numer with a tab", glowa + "numer\t5\n" + spis + launcher, 0},
        {"no numer", glowa + spis + launcher, 0},
        {"no launcher", glowa + "numer 1\n" + spis, 0},
        {"no spis", glowa + "numer 1\n" + launcher, 0},
        {"spis length 0", glowa + "numer 1\nspis " + kSpis + " 0 0\n" + launcher, 0},
        {"spis length 2^26", glowa + "numer 1\nspis " + kSpis + " 67108864 0\n" + launcher, 0},
        {"spis without lengths", glowa + "numer 1\nspis " + kSpis + "\n" + launcher, 0},
        {"launcher length 0", glowa + "numer 1\n" + spis + "launcher " + kLauncher + " 0 0\n", 0},
        {"launcher length 2^26",
         glowa + "numer 1\n" + spis + "launcher " + kLauncher + " 67108864 0\n", 0},
        {"upper-case digest", glowa + "numer 1\nspis " + std::string(64, 'A') + " 1 0\n" + launcher,
         0},
        {"63-character digest",
         glowa + "numer 1\n" + spis + "launcher " + kLauncher.substr(1) + " 5 0\n", 0},
        {"65-character digest", glowa + "numer 1\nspis " + kSpis + "a 1 0\n" + launcher, 0},
        {"CR LF line ends", "ZIMBREL1\r\nnumer 1\r\n" + spis + launcher, 0},
        {"wrong first line", "ZIMBREL2\nnumer 1\n" + spis + launcher, 0},
        {"leading space on first line", " ZIMBREL1\nnumer 1\n" + spis + launcher, 0},
    };
    for (const auto& p : przypadki) {
        // Each text gets a valid signature over its changed content, so a refusal can only come
        // from the field rules.
        std::optional<Wydanie> w = czytajWydanie(klucz.podpisanyTekst(p.tekst), klucz.publiczny());
        if (p.numer == 0) {
            EXPECT_FALSE(w) << p.nazwa;
        } else {
            // ASSERT rather than EXPECT, because the next lines dereference `w`.
            ASSERT_TRUE(w) << p.nazwa;
            EXPECT_EQ(w->numer, p.numer) << p.nazwa;
            EXPECT_TRUE(w->adresy.empty()) << p.nazwa;
        }
    }
    // One check after the loop is enough: a line logged by any case, accepted or refused, would
    // remain in the shared log.
    EXPECT_EQ(linieLogu(), 0u);
}

TEST_F(CzytajWydanie, AddressesAccumulateInFileOrder) {
    // The repeated address must be kept as a third entry, since duplicates are not merged, and the
    // bare "adres" line must add nothing.
    std::string t = wzor() + "adres https://a.example/aktualizacje/\nadres\n";
    std::optional<Wydanie> w = czytajWydanie(klucz.podpisanyTekst(t), klucz.publiczny());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->adresy,
              (std::vector<std::string>{"https://a.example/aktualizacje/", "https://b.example/x",
                                        "https://a.example/aktualizacje/"}));
}

// Where the signature line is and how it is trimmed.
TEST_F(CzytajWydanie, SignatureLine) {
    // This signature covers exactly the bytes of `wzor()`. A case that puts even one byte more
    // before the "podpis " line must fail, including an empty line that the field reader would
    // have skipped.
    const std::string podpis = klucz.podpisz(wzor());
    struct Przypadek {
        const char* nazwa;
        std::string plik;
        bool przyjety;
        bool zlyPodpis;  // "zły podpis wydania" logged
    } przypadki[] = {
        {"plain", wzor() + "podpis " + podpis, true, false},
        {"CR LF after it", wzor() + "podpis " + podpis + "\r\n", true, false},
        {"spaces and empty lines", wzor() + "podpis   " + podpis + "  \n\n\n", true, false},
        {"tab and no-break space", wzor() + "podpis \t" + podpis + "\xc2\xa0\n", true, false},
        {"upper-case signature",
         wzor() + "podpis " +
             [&] {
                 std::string s = podpis;
                 // `toupper` is undefined for negative values other than EOF, hence the cast to
                 // unsigned char. The result is the same hexadecimal number, but only lowercase
                 // digits are accepted.
                 for (char& c : s)
                     c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                 return s;
             }(),
         false, true},
        {"short signature", wzor() + "podpis " + podpis.substr(2), false, true},
        {"empty signature", wzor() + "podpis \n", false, true},
        {"signature of another text", wzor() + "podpis " + klucz.podpisz("x"), false, true},
        {"changed byte in an ignored line", wzor() + "\nxyz\n" + "podpis " + podpis, false, true},
        {"changed byte in a field",
         [&] {
             std::string t = wzor();
             // "numer " is six characters long, so this replaces the 7 itself: the text still
             // reads as a valid descriptor numbered 8, and only the signature can refuse it.
             t[t.find("numer 7") + 6] = '8';
             return t;
         }() +
             "podpis " + podpis,
         false, true},
        {"extra empty line", "\n" + wzor() + "podpis " + podpis, false, true},
        {"no podpis", wzor(), false, false},
        {"podpis only on the first line", "podpis " + podpis + "\n" + wzor(), false, false},
        {"podpis without its space", wzor() + "podpis" + podpis, false, false},
        {"not UTF-8", wzor() + "xyz \xff\n" + "podpis " + podpis, false, false},
        {"empty file", "", false, false},
    };
    for (const auto& p : przypadki) {
        // A log file of its own for each case keeps an earlier message out of the later checks.
        // The case name becomes the file name, so it must be unique and hold no slash.
        ustawSciezkeLogu(folder / p.nazwa);
        std::optional<Wydanie> w = czytajWydanie(p.plik, klucz.publiczny());
        EXPECT_EQ(w.has_value(), p.przyjety) << p.nazwa;
        std::string log = testy::czytajPlik(folder / p.nazwa);
        if (p.zlyPodpis) {
            // The message starts after a 21-byte prefix. Without this ASSERT, `substr(21)` would
            // throw on a shorter log. The comparison runs to the end of the file, so a second
            // logged line fails too.
            ASSERT_GE(log.size(), 21u) << p.nazwa;
            EXPECT_EQ(log.substr(21), "zły podpis wydania\n") << p.nazwa;
        } else {
            EXPECT_EQ(log, "") << p.nazwa;
        }
    }
}

TEST_F(CzytajWydanie, TheLastPodpisLineIsTheSignature) {
    std::string pierwsza = wzor() + "podpis " + klucz.podpisz(wzor()) + "\n";
    // The new signature covers the older "podpis" line as well, which then counts as an ordinary
    // line with an unknown key.
    EXPECT_TRUE(czytajWydanie(klucz.podpisanyTekst(pierwsza), klucz.publiczny()));
    // The last signature here covers only `wzor()`, but the covered part now reaches through the
    // first "podpis" line, so it no longer matches.
    EXPECT_FALSE(czytajWydanie(pierwsza + "podpis " + klucz.podpisz(wzor()), klucz.publiczny()));
}

TEST(SprawdzPodpis, RefusesOtherKeysAndPointsOffTheCurve) {
    // Two separate key pairs: the same signature has to pass under `a` and fail under `b`.
    KluczTestowy a, b;
    const std::string podpis = a.podpisz("wiadomosc");
    EXPECT_TRUE(sprawdzPodpis("wiadomosc", podpis, a.publiczny()));
    EXPECT_FALSE(sprawdzPodpis("wiadomosc", podpis, b.publiczny()));
    EXPECT_FALSE(sprawdzPodpis("wiadomosC", podpis, a.publiczny()));

    KluczWydania zly = a.publiczny();
    // Index 63 is the last byte of Y, so this flips the lowest bit of the coordinate.
    zly[63] ^= 1;  // Y no longer matches X
    EXPECT_FALSE(sprawdzPodpis("wiadomosc", podpis, zly));
    EXPECT_FALSE(sprawdzPodpis("wiadomosc", podpis, KluczWydania{}));

    // ECDSA requires r and s to lie between 1 and the group order minus 1. All zeros falls below
    // that range, and all "f" (2^256 - 1) lies above the order of P-256.
    EXPECT_FALSE(sprawdzPodpis("wiadomosc", std::string(128, '0'), a.publiczny()));
    EXPECT_FALSE(sprawdzPodpis("wiadomosc", std::string(128, 'f'), a.publiczny()));
    // r and s swapped
    EXPECT_FALSE(
        sprawdzPodpis("wiadomosc", podpis.substr(64) + podpis.substr(0, 64), a.publiczny()));
}

TEST(KluczWydania, IsTheBuildsKey) {
    const std::string plik = ZIMBREL_KLUCZ_DEWELOPERSKI;
    // With a configured release key there is no developer key file to compare with, so the test is
    // skipped instead of failing.
    if (plik.empty()) GTEST_SKIP() << "this build has a configured release key";
    KluczTestowy deweloperski(plik);
    ASSERT_TRUE(deweloperski.dziala());
    EXPECT_EQ(kluczWydania(), deweloperski.publiczny());
    Wydanie w;
    w.numer = 1;
    w.spis = kSpis;
    w.spisIle = 1;
    // The packed lengths stay 0 and there are no addresses, which the reader accepts; the
    // remaining fields hold the smallest valid values.
    w.launcher = Kawalek{kLauncher, 1, 0};
    // The overload without a key must check against the built-in one, so the developer's signature
    // passes and that of a fresh test key does not.
    EXPECT_EQ(czytajWydanie(testy::podpisaneWydanie(w, deweloperski)), w);
    EXPECT_FALSE(czytajWydanie(testy::podpisaneWydanie(w, KluczTestowy())));
}

}  // namespace
}  // namespace zimbrel
