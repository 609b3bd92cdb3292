/*
 * Builds manifest texts from two line helpers and checks which ones the reader takes, what it
 * makes of them and how the writer puts them back. The cases go through `czytajSpis`, which feeds
 * the whole text to a `CzytnikSpisu` as one piece; the last test feeds the same texts in small
 * pieces and expects equal results. The path rule is also tested on its own, apart from manifests.
 * Since a refusal gives nothing at all, a bad text must be right in its other parts, or the test
 * would pass for another reason.
 */
#include "release/spis.h"

#include <gtest/gtest.h>

#include <vector>

namespace zimbrel {
namespace {

// Digests in the form the reader takes: 64 lower-case hex characters for 32 bytes. The refused
// ones below are made from these or from the same letters, in upper case or one character short.
const std::string A(64, 'a');
const std::string B(64, 'b');
const std::string C = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A file line: digest, length, path. The length is text, not a number, so that a test can write
// forms such as "+4", "-1" or "1x".
std::string p(const std::string& sha, const std::string& ile, const std::string& sciezka) {
    return "p " + sha + " " + ile + " " + sciezka + "\n";
}
// A chunk line: digest, length, packed length. It belongs to the last file line before it, so the
// order of calls in a text matters.
std::string k(const std::string& sha, const std::string& ile, const std::string& spakowane) {
    return "k " + sha + " " + ile + " " + spakowane + "\n";
}

TEST(CzytajSpis, ReadsFilesWithTheirChunksInOrder) {
    // Valid but not in the form the writer gives: paths out of order, an empty line, a length with
    // "+", runs of spaces around words. The chunks still add up to their files: 3 + 2 = 5, none
    // for 0, and 4 for "+4".
    std::string t = "ZBSPIS1\n" + p(A, "5", "b/plik.txt") + k(B, "3", "0") + k(C, "2", "9") + "\n" +
                    p(C, "0", "a@2x_+-.png") + p(B, "+4", "Gra.app/Contents/MacOS/gra") + "  k   " +
                    A + "  4  2  \n";
    std::optional<Spis> s = czytajSpis(t);
    ASSERT_TRUE(s);
    Spis oczekiwany = {
        {"b/plik.txt", Plik{A, 5, {Kawalek{B, 3, 0}, Kawalek{C, 2, 9}}}},
        {"a@2x_+-.png", Plik{C, 0, {}}},
        {"Gra.app/Contents/MacOS/gra", Plik{B, 4, {Kawalek{A, 4, 2}}}},
    };
    EXPECT_EQ(*s, oczekiwany);

    // Written back in the plain form, path order, each line ended by LF; and read as the same.
    const std::string zapisany = tekstSpisu(oczekiwany);
    // Paths are ordered by byte value, so upper-case "G" comes before "a" and "b". The "+4" comes
    // back as "4", and the empty line and extra spaces are gone.
    EXPECT_EQ(zapisany, "ZBSPIS1\n" + p(B, "4", "Gra.app/Contents/MacOS/gra") + k(A, "4", "2") +
                            p(C, "0", "a@2x_+-.png") + p(A, "5", "b/plik.txt") + k(B, "3", "0") +
                            k(C, "2", "9"));
    // Comparing the optional itself also fails when the text is refused, so no separate check is
    // needed.
    EXPECT_EQ(czytajSpis(zapisany), oczekiwany);
}

TEST(CzytajSpis, AcceptsTheLimits) {
    const std::string sciezka200(200, 'x');
    // Each bound from its allowed side: a path of 200 bytes, a chunk of 2^25 bytes both plain and
    // packed, a chunk of 1 byte with packed length 0, and an empty file, whose chunk sum of 0
    // equals its length.
    std::string t = "ZBSPIS1\n" + p(A, "33554432", sciezka200) + k(B, "33554432", "33554432") +
                    p(B, "1", "jeden") + k(A, "1", "0") + p(C, "0", "pusty");
    std::optional<Spis> s = czytajSpis(t);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->size(), 3u);
    EXPECT_EQ(s->at(sciezka200).kawalki.at(0).spakowane, 33554432);
}

// Every one of these rejects the whole manifest.
TEST(CzytajSpis, RefusesAnyViolation) {
    const std::string g = "ZBSPIS1\n";
    // One correct file, its single chunk as long as itself. Put before or after a bad line, it
    // shows that a good part does not save the text.
    const std::string dobry = p(A, "3", "x") + k(B, "3", "0");
    // The lengths are chosen so that the named rule is the one that refuses. In "chunk length 0"
    // the file is 0 bytes long too, so the sum agrees and the lower bound of a chunk must catch
    // it; in "chunk length 2^25 + 1" the file has that same length.
    struct Przypadek {
        const char* nazwa;
        std::string tekst;
    } przypadki[] = {
        {"empty", ""},
        {"only the first line", g},
        {"wrong first line", "ZBSPIS2\n" + dobry},
        {"CR LF", "ZBSPIS1\r\np " + A + " 0 x\r\n"},
        {"not UTF-8", g + dobry + p(A, "0", "\xc3")},
        {"chunk before any file", g + k(B, "3", "0") + dobry},
        {"chunk after an empty file", g + p(A, "0", "x") + k(B, "1", "0")},
        {"chunks one byte short", g + p(A, "4", "x") + k(B, "3", "0")},
        {"chunks one byte over", g + p(A, "2", "x") + k(B, "3", "0")},
        {"short file before the next", g + p(A, "4", "x") + k(B, "3", "0") + p(A, "0", "y")},
        {"path twice", g + dobry + p(B, "0", "y") + p(A, "3", "x") + k(B, "3", "0")},
        {"path twice in a row", g + p(A, "0", "x") + p(B, "0", "x")},
        {"three words", g + p(A, "3", "x") + "k " + B + " 3\n"},
        {"five words", g + p(A, "3", "x") + "k " + B + " 3 0 0\n"},
        {"tab separator", g + "p\t" + A + " 0 x\n"},
        {"unknown kind", g + dobry + "q " + A + " 0 y\n"},
        {"upper-case digest", g + p(std::string(64, 'A'), "0", "x")},
        {"63-character digest", g + p(A.substr(1), "0", "x")},
        {"upper-case chunk digest", g + p(A, "3", "x") + k(std::string(64, 'B'), "3", "0")},
        {"negative file length", g + p(A, "-1", "x")},
        {"file length not a number", g + p(A, "1x", "x")},
        {"chunk length 0", g + p(A, "0", "x") + k(B, "0", "0")},
        {"chunk length 2^25 + 1", g + p(A, "33554433", "x") + k(B, "33554433", "0")},
        {"packed length -1", g + p(A, "3", "x") + k(B, "3", "-1")},
        {"packed length 2^25 + 1", g + p(A, "3", "x") + k(B, "3", "33554433")},
        {"packed length not a number", g + p(A, "3", "x") + k(B, "3", "z")},
        {"path of 201 bytes", g + p(A, "0", std::string(201, 'x'))},
        {"path with ..", g + p(A, "0", "a/../b")},
        {"path with .. inside a name", g + p(A, "0", "a..b")},
        {"path with //", g + p(A, "0", "a//b")},
        {"path starting with /", g + p(A, "0", "/a")},
        {"path ending with /", g + p(A, "0", "a/")},
        {"path with a backslash", g + p(A, "0", "a\\b")},
        {"path with a diacritic", g + p(A, "0",
                                        "\xc5\xbc"
                                        "aba")},
        {"path with a colon", g + p(A, "0", "a:b")},
    };
    for (const auto& c : przypadki) EXPECT_FALSE(czytajSpis(c.tekst)) << c.nazwa;
}

// Manifests that would make the engine overwrite its own files, or put two paths on one file
// of a case-insensitive volume; each is refused whole.
TEST(CzytajSpis, RefusesHostileNames) {
    // Paths in the order their lines are written. Where two clash, each may be fine by itself, as
    // "a" and "a/b" are; such a pair is found only in `koniec`, once the whole set is known.
    struct Przypadek {
        const char* nazwa;
        std::vector<const char*> sciezki;
    } przypadki[] = {
        {"state file at the top", {"x", ".stan"}},
        {"manifest copy at the top", {".spis"}},
        {"state file in other case", {".STAN"}},
        {"inside a folder named as the state file", {".spis/x"}},
        {"a copy's name", {"data/a.pak.nowy"}},
        {"a copy's name in other case", {"data/a.pak.NoWy"}},
        {"a stand-in folder's name", {"x.nowy/a"}},
        {"only the copy suffix", {".nowy"}},
        {"./x beside x", {"./x", "x"}},
        {"a/./b", {"a/./b"}},
        {"a . alone", {"."}},
        {"a trailing .", {"a/."}},
        {"a file and its folder", {"a", "a/b"}},
        {"a file and a deeper folder", {"a/b/c", "a"}},
        {"a file and its folder in other case", {"A", "a/b"}},
        {"equal ignoring case", {"Data/x", "data/x"}},
        {"equal ignoring case, far apart", {"Data/x", "b", "c", "daTA/X"}},
    };
    for (const auto& c : przypadki) {
        std::string t = "ZBSPIS1\n";
        // Empty files without chunks always add up, which leaves the paths as the reason for a
        // refusal.
        for (const char* s : c.sciezki) t += p(A, "0", s);
        EXPECT_FALSE(czytajSpis(t)) << c.nazwa;
    }
    // Near misses stay allowed.
    std::string t = "ZBSPIS1\n";
    // "a+" and "a.b/c" sort between "a" and anything below "a/", because "+" and "." come before
    // "/". The folder check must therefore search past them, and must not take them or "ab/c" for
    // contents of a folder "a". The state files' names are reserved at the top only, so
    // "data/.spis" passes.
    for (const char* s : {"data/.spis", "gra/.stan", ".stanx", "a.nowy2", "a.nowy.txt", "ab/c",
                          "a+", "a.b/c", ".x/y", "a"}) {
        t += p(A, "0", s);
    }
    std::optional<Spis> s = czytajSpis(t);
    ASSERT_TRUE(s);
    // Ten paths went in, so none was lost or merged.
    EXPECT_EQ(s->size(), 10u);
}

TEST(SciezkaDozwolona, FollowsThePathRule) {
    // A dot within or at the end of a longer name is fine: "a." is not the name ".", and ".spisy"
    // is not ".spis".
    for (const char* s : {"a", "Gra.app/Contents/MacOS/zimbrel-gra", "a.b/c_d+e@f-g", ".x", "a/.b",
                          "a./b", "a/.stan", ".spisy", "a.nowyx", "a.nowy.b"}) {
        EXPECT_TRUE(sciezkaDozwolona(s)) << s;
    }
    EXPECT_TRUE(sciezkaDozwolona(std::string(200, 'a')));
    EXPECT_FALSE(sciezkaDozwolona(std::string(201, 'a')));
    // ".." is refused anywhere, so "a..b" fails although no name in it is "..". "a%2e" fails for
    // its "%", with no decoding. ".SPIS/x" fails because its first name is at the top and case is
    // ignored.
    for (const char* s :
         {"",      "/",    "/a",    "a/",      "..",       "a/..",     "a..b", "a//b",
          "a b",   "a\\b", "a\tb",  "a*b",     "\xc3\xb3", "a%2e",     ".",    "./a",
          "a/./b", "a/.",  ".stan", ".SPIS/x", "a.nowy",   "a.NOWY/b", ".nowy"}) {
        EXPECT_FALSE(sciezkaDozwolona(s)) << s;
    }
    // The length is given because a view made from the bare literal would end at the NUL and be
    // "a", an allowed path.
    EXPECT_FALSE(sciezkaDozwolona(std::string_view("a\0b", 3)));
}

TEST(SciezkaDozwolona, NamesTheRuleABadPathBreaks) {
    // Length, characters, ".." and "//" are checked over the whole path before any name is looked
    // at, so "a/../b" gives `znaki`. Names are then taken from left to right, and the first bad
    // one decides.
    const std::pair<const char*, ZlaSciezka> przypadki[] = {
        {"a/b", ZlaSciezka::zadna},
        {"a b", ZlaSciezka::znaki},
        {"a/../b", ZlaSciezka::znaki},
        {".stan", ZlaSciezka::nazwaSilnika},
        {".SPIS/x", ZlaSciezka::nazwaSilnika},
        {"a/./b", ZlaSciezka::nazwaSilnika},
        {"a.Nowy/b", ZlaSciezka::nowy},
        {"d/x.nowy", ZlaSciezka::nowy},
    };
    for (const auto& [s, z] : przypadki) EXPECT_EQ(zlaSciezka(s), z) << s;
    EXPECT_EQ(sciezkaBezWielkosci("Data/X.pak"), "data/x.pak");
}

}  // namespace
}  // namespace zimbrel

namespace zimbrel {
namespace {

// The reader given a text in pieces of `n` bytes.
std::optional<Spis> poKawalku(std::string_view t, std::size_t n) {
    // What `dodaj` returns is ignored on purpose: after a refusal the reader skips the later
    // pieces and `koniec` gives nothing. `n` must be above 0, or the loop would not advance.
    CzytnikSpisu c;
    for (std::size_t od = 0; od < t.size(); od += n) c.dodaj(t.substr(od, n));
    return c.koniec();
}

TEST(CzytnikSpisu, InPiecesReadsAsTheWholeText) {
    const std::string g = "ZBSPIS1\n";
    // Accepted and refused texts together, since a cut may change neither outcome. Those without a
    // final LF depend on `koniec` to read the last line.
    const std::string teksty[] = {
        g + p(A, "3", "x") + k(B, "3", "0"),
        "\n\n" + g + "\n" + p(A, "5", "b/c") + k(B, "2", "0") + "\n" + k(C, "3", "9") +
            p(C, "0", "a"),
        g + p(A, "0", "z") + p(B, "0", "y") + p(C, "0", "x"),
        g + p(A, "3", "x") + k(B, "3", "0") + p(A, "0", "\xc3"),  // cut UTF-8
        g + p(A, "3", "x") + "k " + B + " 3\n",
        g + p(A, "0", "A") + p(A, "0", "a/b"),
        g,
        "ZBSPIS1",
        g + p(A, "0", "x"),  // no LF at the end
    };
    for (const auto& t : teksty) {
        const std::optional<Spis> calosc = czytajSpis(t);
        // One byte at a time cuts at each possible place, inside words and digests too; 7 ends the
        // first piece just before the LF of a leading "ZBSPIS1"; 300 holds even the longest text,
        // 298 bytes, in one piece.
        for (std::size_t n : {1, 2, 7, 64, 300}) EXPECT_EQ(poKawalku(t, n), calosc) << t << n;
    }
    // Two refusals compare equal as well, so this makes sure that some of the texts were really
    // read.
    EXPECT_TRUE(czytajSpis(teksty[0]) && czytajSpis(teksty[1]) && czytajSpis(teksty[8]));
}

}  // namespace
}  // namespace zimbrel
