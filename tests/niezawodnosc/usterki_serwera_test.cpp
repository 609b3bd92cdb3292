// Server faults: the update from release 1 to 2 against the fault-injecting server, one fault
// per case on the release descriptor, the manifest or a chunk the update needs. Each case ends
// in its documented state with nothing lost, and a later run against a sound server completes.
#include <gtest/gtest.h>

#include <set>

#include "release/uklad_magazynu.h"
#include "shared/skrot.h"
#include "tests/niezawodnosc/w_procesie.h"
#include "tests/serwery/serwer_usterek.h"
#include "tests/wspolne/linie_logu.h"
#include "tools/wydaj/klucz.h"
#include "tools/wydaj/teksty.h"

namespace zimbrel {
namespace {

using namespace testy;

// Runs the update engine against servers that give broken answers, then checks the state it
// returns and the files left in the game folder. The main fixture installs release 1 and publishes
// release 2; a test then loads the whole store into a fault server and replaces the answer for
// chosen paths, so the loading has to come first. The table of faults drives one parameterised
// test, while the mirror and hostile-manifest tests reuse the same fixture with faults of their
// own. The replay test has a separate fixture, which starts with release 2 already installed.
// Results rows are saved just when no expectation has failed.
enum class Gdzie { wydanie, spis, kawalek };

// One fault: where, which answers in turn, and how the run must end.
struct Usterka {
    // Becomes the gtest case name and the end of the results table's name, so it must be unique in
    // the table and hold no spaces or dashes.
    const char* nazwa;
    const char* opis;
    Gdzie gdzie;
    // The answers for the faulty path, made from its good body.
    std::vector<Odpowiedz> (*odpowiedzi)(const std::string& dobra);
    // Also picks the check on the files: gotowe demands release 2's files, any other state demands
    // release 1 whole.
    Stan oczekiwany;
};

// gtest finds this by argument lookup; without it a failing case would show the parameter as raw
// bytes.
void PrintTo(const Usterka& u, std::ostream* os) {
    *os << u.nazwa;
}

// Keeps the length of the good body, so a size check cannot tell the two apart and the digest has
// to.
std::string inne(const std::string& dobra) {
    return losowe(dobra.size(), 77);
}

// Answers are given in turn, and a row with a single answer repeats it for every request. Among
// the lasting faults, the descriptor rows, Manifest500 and ManifestTooLong expect
// brakSieciAleMozna; ManifestWrongDigest and the chunk rows expect brakSieci. Rows that end with a
// sound answer expect gotowe, so they need the engine to ask again within the same run.
const Usterka usterki[] = {
    {"DescriptorReset", "release descriptor: connection reset, every time", Gdzie::wydanie,
     [](const std::string&) { return std::vector{Odpowiedz::zerwana()}; }, Stan::brakSieciAleMozna},
    {"DescriptorResetOnce", "release descriptor: connection reset once, then sound", Gdzie::wydanie,
     [](const std::string& d) {
         return std::vector{Odpowiedz::zerwana(), Odpowiedz::zwykla(200, d)};
     },
     Stan::gotowe},
    {"Descriptor503", "release descriptor: 503, every time", Gdzie::wydanie,
     [](const std::string&) { return std::vector{Odpowiedz::zwykla(503, "")}; },
     Stan::brakSieciAleMozna},
    {"DescriptorStall", "release descriptor: stalls past the idle limit, every time",
     Gdzie::wydanie,
     [](const std::string& d) {
         // The division rounds down: a body of 301 bytes stalls after 150. Some data has then
         // arrived, so it is the idle limit that must end the wait.
         return std::vector{Odpowiedz::zatrzymana(d, static_cast<std::int64_t>(d.size() / 2))};
     },
     Stan::brakSieciAleMozna},
    {"Manifest500", "manifest: 500, every time", Gdzie::spis,
     [](const std::string&) { return std::vector{Odpowiedz::zwykla(500, "")}; },
     Stan::brakSieciAleMozna},
    {"ManifestTooLong", "manifest: a body longer than announced, every time", Gdzie::spis,
     [](const std::string& d) { return std::vector{Odpowiedz::zwykla(200, d + "x")}; },
     Stan::brakSieciAleMozna},
    {"ManifestWrongDigest", "manifest: other bytes of the right length", Gdzie::spis,
     [](const std::string& d) { return std::vector{Odpowiedz::zwykla(200, inne(d))}; },
     Stan::brakSieci},
    {"ManifestShortOnce", "manifest: body cut short by a reset once, then sound", Gdzie::spis,
     [](const std::string& d) {
         // Built as a stall at half the body; zerwij then makes the server reset the connection at
         // that point instead of holding it open.
         Odpowiedz o = Odpowiedz::zatrzymana(d, static_cast<std::int64_t>(d.size() / 2));
         o.zerwij = true;
         return std::vector{o, Odpowiedz::zwykla(200, d)};
     },
     Stan::gotowe},
    {"ChunkResetOnce", "chunk: connection reset once, then sound", Gdzie::kawalek,
     [](const std::string& d) {
         return std::vector{Odpowiedz::zerwana(), Odpowiedz::zwykla(200, d)};
     },
     Stan::gotowe},
    {"ChunkStallOnce", "chunk: stalls past the idle limit once, then sound", Gdzie::kawalek,
     [](const std::string& d) {
         return std::vector{Odpowiedz::zatrzymana(d, static_cast<std::int64_t>(d.size() / 3)),
                            Odpowiedz::zwykla(200, d)};
     },
     Stan::gotowe},
    {"Chunk503Twice", "chunk: 503 twice, then sound", Gdzie::kawalek,
     [](const std::string& d) {
         // The third request is the first to get the sound body, so the engine must outlast two
         // failed answers in a row for one chunk.
         return std::vector{Odpowiedz::zwykla(503, ""), Odpowiedz::zwykla(502, ""),
                            Odpowiedz::zwykla(200, d)};
     },
     Stan::gotowe},
    {"ChunkDamagedOnce", "chunk: damaged bytes once, then sound", Gdzie::kawalek,
     [](const std::string& d) {
         // The first answer is a complete 200 response, so it is the digest check, not a transport
         // error, that must cause the second request.
         return std::vector{Odpowiedz::zwykla(200, inne(d)), Odpowiedz::zwykla(200, d)};
     },
     Stan::gotowe},
    {"ChunkWrongDigest", "chunk: other bytes of the right length, every time", Gdzie::kawalek,
     [](const std::string& d) { return std::vector{Odpowiedz::zwykla(200, inne(d))}; },
     Stan::brakSieci},
    {"ChunkShortUnannounced", "chunk: half the body, no length, closed, every time", Gdzie::kawalek,
     [](const std::string& d) {
         // With no length given, closing the connection is a valid end of an HTTP body. The
         // transfer itself looks complete, and the missing half shows only against the size or
         // digest in the manifest.
         Odpowiedz o = Odpowiedz::zwykla(200, d.substr(0, d.size() / 2));
         o.bezDlugosci = true;
         return std::vector{o};
     },
     Stan::brakSieci},
    {"ChunkTooLong", "chunk: a body longer than announced, every time", Gdzie::kawalek,
     [](const std::string& d) { return std::vector{Odpowiedz::zwykla(200, d + "x")}; },
     Stan::brakSieci},
    {"Chunk503", "chunk: 503, every time", Gdzie::kawalek,
     [](const std::string&) { return std::vector{Odpowiedz::zwykla(503, "")}; }, Stan::brakSieci},
};

// The tests below that use TEST_F run this fixture without a parameter, so neither SetUp nor the
// helpers may call GetParam().
class UsterkiSerwera : public WProcesie, public ::testing::WithParamInterface<Usterka> {
  protected:
    // Leaves release 1 in the game folder and release 2 as the newest in the store. A failed
    // ASSERT here keeps the test body from running on a half-made setup.
    void SetUp() override {
        WProcesie::SetUp();
        if (!gotowe()) return;
        // Lowers the idle limit to one second, so that the stall rows end quickly; a sound answer
        // must not pause for longer than that.
        ustawienia.siec.sekundyBezDanych = 1;
        // Must be read before release 2 is published: the same call further down returns the new
        // release's manifest.
        spisStary = *czytajSpis(w.tekstSpisu());
        ASSERT_EQ(uruchom({w.nginx->adresHttps()}), Stan::gotowe);
        ASSERT_EQ(roznice(plikiGry(dane), plikiFolderu(w.zrodlo1)), "");
        ASSERT_EQ(w.wydajZ(w.zrodlo2, 2), "");
        spisNowy = *czytajSpis(w.tekstSpisu());
    }
    Stan uruchom(std::vector<std::string> adresy) {
        return aktualizuj(std::move(adresy), ustawienia);
    }
    // Serves the store from `s`, every file sound.
    void wgraj(SerwerUsterek& s) {
        for (const auto& [p, t] : plikiFolderu(w.magazyn))
            s.ustaw("/" + p, Odpowiedz::zwykla(200, t));
    }
    // Paths of the chunks the update must download, in manifest order.
    std::vector<std::string> noweKawalki() const {
        // Compares digests and not paths, so a chunk that merely moved to another file counts as
        // already present.
        std::set<Skrot> stare;
        for (const auto& [p, f] : spisStary) {
            for (const auto& k : f.kawalki) stare.insert(k.sha);
        }
        std::vector<std::string> wynik;
        for (const auto& [p, f] : spisNowy) {
            for (const auto& k : f.kawalki) {
                // Small chunks are left out: one of 100000 bytes is skipped, one of 100001 is
                // listed. A new chunk that the manifest uses twice is listed twice.
                if (!stare.contains(k.sha) && k.ile > 100000) {
                    wynik.push_back("/" + sciezkaKawalka(k));
                }
            }
        }
        return wynik;
    }
    Spis spisStary, spisNowy;
};

TEST_P(UsterkiSerwera, EndsAsDocumentedWithNothingLost) {
    const Usterka& u = GetParam();
    SerwerUsterek s;
    ASSERT_TRUE(s.dziala());
    wgraj(s);
    // The path serves both as the request path and, after w.magazyn, as the file to read the good
    // body from. A positive packed size means the manifest is requested with ".z"; a fault set on
    // the plain name would then never be met. The chunk case stays empty until the next block
    // fills it.
    std::string sciezka = u.gdzie == Gdzie::wydanie ? "/wydanie-mac.txt"
                          : u.gdzie == Gdzie::spis  ? "/spis/" + w.ostatnie.spis +
                                                         (w.ostatnie.spisSpakowany > 0 ? ".z" : "")
                                                   : "";
    if (u.gdzie == Gdzie::kawalek) {
        auto k = noweKawalki();
        // front() on an empty vector is undefined, so the test must stop here if the update needs
        // no large chunk.
        ASSERT_FALSE(k.empty());
        sciezka = k.front();
    }
    // Replaces the sound answer that wgraj set; called before wgraj, the fault would be
    // overwritten.
    s.ustaw(sciezka, u.odpowiedzi(czytajPlik(w.magazyn + sciezka)));

    Stan stan = uruchom({s.adres()});
    EXPECT_EQ(stan, u.oczekiwany) << nazwaStanu(stan);
    // Guards against an empty pass: the engine must really have asked for the faulty path.
    EXPECT_GE(s.ile(sciezka), 1);
    if (u.oczekiwany == Stan::gotowe) {
        EXPECT_EQ(roznice(plikiGry(dane), plikiFolderu(w.zrodlo2)), "");
    } else {
        wydanie1Cale();
    }
    // A sound server afterwards: the update completes from whatever the fault left.
    EXPECT_EQ(uruchom({w.nginx->adresHttps()}), Stan::gotowe);
    EXPECT_EQ(roznice(plikiGry(dane), plikiFolderu(w.zrodlo2)), "");

    Wyniki tabela(std::string("serwer-") + u.nazwa);
    tabela.wiersz("Server fault", u.opis, 1,
                  std::string("held: ") + std::string(nazwaStanu(u.oczekiwany)) +
                      (u.oczekiwany == Stan::gotowe ? ", update complete"
                                                    : ", release 1 intact and playable") +
                      "; next sound run complete");
    if (!HasFailure()) tabela.zapisz();
}

INSTANTIATE_TEST_SUITE_P(Usterki, UsterkiSerwera, ::testing::ValuesIn(usterki),
                         [](const auto& i) { return std::string(i.param.nazwa); });

// Two mirrors: the first breaks off in the middle of chunk bodies for half the chunks the update
// needs; the second serves them and the update completes.
TEST_F(UsterkiSerwera, MirrorFailsOverInTheMiddleOfADownload) {
    SerwerUsterek a, b;
    ASSERT_TRUE(a.dziala() && b.dziala());
    wgraj(a);
    wgraj(b);
    auto kawalki = noweKawalki();
    // Two chunks are the least that leave one broken and one sound on the first mirror.
    ASSERT_GE(kawalki.size(), 2u);
    std::size_t zerwanych = 0;
    // Takes every other chunk from index 0: with 5 chunks, 0, 2 and 4 are broken and zerwanych
    // ends at 3.
    for (std::size_t i = 0; i < kawalki.size(); i += 2, ++zerwanych) {
        std::string d = czytajPlik(w.magazyn + kawalki[i]);
        Odpowiedz o = Odpowiedz::zatrzymana(d, static_cast<std::int64_t>(d.size() / 2));
        o.zerwij = true;
        a.ustaw(kawalki[i], o);
    }
    EXPECT_EQ(uruchom({a.adres(), b.adres()}), Stan::gotowe);
    EXPECT_EQ(roznice(plikiGry(dane), plikiFolderu(w.zrodlo2)), "");
    int zA = 0;
    for (std::size_t i = 0; i < kawalki.size(); i += 2) {
        zA += a.ile(kawalki[i]);
        // Exactly one request, so the second mirror's sound copy is accepted at once and not
        // fetched again.
        EXPECT_EQ(b.ile(kawalki[i]), 1) << kawalki[i];
    }
    // How often the first mirror is asked is left open; one request is enough to show that the
    // break was met.
    EXPECT_GE(zA, 1);
    // The first mirror's descriptor is sound, so the second is never asked for it.
    EXPECT_EQ(b.ile("/wydanie-mac.txt"), 0);

    Wyniki tabela("serwer-lustro");
    tabela.wiersz("Server fault",
                  "first mirror resets in the middle of chunk bodies; second mirror serves them",
                  static_cast<long long>(zerwanych), "held: gotowe, update complete");
    if (!HasFailure()) tabela.zapisz();
}

// Two mirrors that damage data, each what the other serves sound: the first the manifest, the
// second every chunk the update needs. A damaged answer sends the next try to the other mirror,
// which then keeps its place, and the update completes.
TEST_F(UsterkiSerwera, DamagingMirrorsGiveWayToEachOther) {
    SerwerUsterek a, b;
    ASSERT_TRUE(a.dziala() && b.dziala());
    wgraj(a);
    wgraj(b);
    const std::string spis =
        "/spis/" + w.ostatnie.spis + (w.ostatnie.spisSpakowany > 0 ? ".z" : "");
    // Only the first mirror's manifest is damaged; its chunks stay sound, as does the second
    // mirror's manifest.
    a.ustaw(spis, Odpowiedz::zwykla(200, inne(czytajPlik(w.magazyn + spis))));
    auto kawalki = noweKawalki();
    ASSERT_FALSE(kawalki.empty());
    for (const auto& k : kawalki) {
        b.ustaw(k, Odpowiedz::zwykla(200, inne(czytajPlik(w.magazyn + k))));
    }
    EXPECT_EQ(uruchom({a.adres(), b.adres()}), Stan::gotowe);
    EXPECT_EQ(roznice(plikiGry(dane), plikiFolderu(w.zrodlo2)), "");
    // One request to each mirror: the damaged manifest is not asked for again where it came from.
    EXPECT_EQ(a.ile(spis), 1);
    EXPECT_EQ(b.ile(spis), 1);
    EXPECT_EQ(ileLiniiLogu(log(), "uszkodzony spis " + w.ostatnie.spis), 1);
    int zB = 0;
    for (const auto& k : kawalki) {
        // Each chunk comes sound from the first mirror exactly once, whether it was tried on the
        // second before or not. With 4 chunks of which 3 went to the second mirror first, zB is 3
        // and the log must hold 3 lines about damaged chunks.
        EXPECT_EQ(a.ile(k), 1) << k;
        EXPECT_LE(b.ile(k), 1) << k;
        zB += b.ile(k);
    }
    // If the second mirror were never asked for a chunk, the counts above would hold without
    // testing any damage.
    EXPECT_GE(zB, 1);
    EXPECT_EQ(ileLiniiLogu(log(), "uszkodzony kawałek "), zB);

    Wyniki tabela("serwer-uszkadzajace-lustra");
    tabela.wiersz("Server fault",
                  "damaging mirrors: the first damages the manifest, the second every chunk the "
                  "update needs (other bytes of the right length)",
                  static_cast<long long>(kawalki.size()) + 1,
                  "held: gotowe, update complete; each damaged object fetched once more, from the "
                  "other mirror");
    if (!HasFailure()) tabela.zapisz();
}

// A replayed older signed descriptor after release 2 was installed, with the state that would
// have refused it gone: only ".stan", as while new files move into place, or both state files.
struct Powtorka {
    const char* nazwa;
    const char* opis;
    // Decides the outcome: with ".spis" still there the run ends in gotowe, with both files gone
    // in brakSieci. The files of release 2 stay in either case.
    bool bezSpisu;  // ".spis" gone as well
    Stan oczekiwany;
};

void PrintTo(const Powtorka& p, std::ostream* os) {
    *os << p.nazwa;
}

class StarszeWydanie : public WProcesie, public ::testing::WithParamInterface<Powtorka> {
  protected:
    void SetUp() override {
        WProcesie::SetUp();
        if (!gotowe()) return;
        // Saved before release 2 is published, because publishing puts a new descriptor at the
        // same path.
        stary = czytajPlik(w.magazyn + "/wydanie-mac.txt");
        ASSERT_EQ(w.wydajZ(w.zrodlo2, 2), "");
        ASSERT_EQ(aktualizuj({w.nginx->adresHttps()}, ustawienia), Stan::gotowe);
    }
    std::string stary;  // release 1's descriptor
};

TEST_P(StarszeWydanie, IsRefusedAndTheInstalledReleaseStays) {
    const Powtorka& p = GetParam();
    fs::remove(dane + "/gra/.stan");
    if (p.bezSpisu) fs::remove(dane + "/gra/.spis");
    SerwerUsterek s;
    ASSERT_TRUE(s.dziala());
    for (const auto& [sciezka, t] : plikiFolderu(w.magazyn))
        s.ustaw("/" + sciezka, Odpowiedz::zwykla(200, t));
    // Set after the loop, which has just served release 2's descriptor at this path. The rest of
    // the store stays sound, so the old descriptor is the only thing wrong.
    s.ustaw("/wydanie-mac.txt", Odpowiedz::zwykla(200, stary));

    Stan stan = aktualizuj({s.adres()}, ustawienia);
    EXPECT_EQ(stan, p.oczekiwany) << nazwaStanu(stan);
    // The line names the installed release 2 in both cases, so the engine must learn that number
    // from something other than the files removed above.
    EXPECT_EQ(ileLiniiLogu(log(), "serwer podał starsze wydanie 1, zostaje 2"), 1);
    EXPECT_EQ(roznice(plikiGry(dane), plikiFolderu(w.zrodlo2)), "");
    EXPECT_EQ(aktualizuj({w.nginx->adresHttps()}, ustawienia), Stan::gotowe);
    EXPECT_EQ(roznice(plikiGry(dane), plikiFolderu(w.zrodlo2)), "");

    Wyniki tabela(std::string("serwer-") + p.nazwa);
    tabela.wiersz("Server fault", p.opis, 1,
                  "held: refused, " + std::string(nazwaStanu(p.oczekiwany)) +
                      ", release 2 kept; next sound run complete");
    if (!HasFailure()) tabela.zapisz();
}

INSTANTIATE_TEST_SUITE_P(
    Powtorki, StarszeWydanie,
    ::testing::Values(Powtorka{"ReplayStateGone",
                               "release descriptor: an older signed one replayed, state file gone",
                               false, Stan::gotowe},
                      Powtorka{"ReplayNothingRecorded",
                               "release descriptor: an older signed one replayed, both state "
                               "files gone",
                               true, Stan::brakSieci}),
    [](const auto& i) { return std::string(i.param.nazwa); });

// A signed release 3 whose manifest is release 2's with one hostile path added: one naming the
// engine's own files, a copy's name, a "." name, a file where release 2 has a folder, or a path
// equal to another ignoring case. Each is refused before anything is written.
TEST_F(UsterkiSerwera, HostileManifestNamesWriteNothing) {
    // The altered descriptor has to be signed again; otherwise its signature would be the reason
    // for refusal and the names would go untested.
    auto klucz = KluczPodpisu::wczytaj(ZIMBREL_KLUCZ_DEWELOPERSKI);
    ASSERT_TRUE(klucz);
    // Digest of no data, matching the size 0 in the added line, so the entry describes a proper
    // empty file and just its path is hostile.
    const std::string pusty = skrotDanych(std::string_view());
    const char* wrogie[] = {".stan",        ".spis", "data/duzy1.pak.nowy", "./pusty",
                            "data/./pusty", "data",  "DATA/duzy1.pak",      "Pusty"};
    // Taken once before the loop and compared after each name, so a file written for one name
    // cannot pass unnoticed into the next round.
    const auto przed = plikiFolderu(dane + "/gra");
    for (const char* sciezka : wrogie) {
        std::string spis = w.tekstSpisu() + "p " + pusty + " 0 " + sciezka + "\n";
        Wydanie wydanie = w.ostatnie;
        // Higher than the installed 1 and the published 2, so the descriptor is not turned away as
        // an older release.
        wydanie.numer = 3;
        // Digest and size must fit the changed text, or the manifest would be rejected as damaged
        // before its paths mattered.
        wydanie.spis = skrotDanych(spis);
        wydanie.spisIle = static_cast<std::int64_t>(spis.size());
        // Zero marks the manifest as unpacked, so it is served under its plain name without ".z".
        wydanie.spisSpakowany = 0;
        // A new server for each name starts the request counts at zero, which the check for
        // exactly one request relies on.
        SerwerUsterek s;
        ASSERT_TRUE(s.dziala());
        wgraj(s);
        s.ustaw("/wydanie-mac.txt", Odpowiedz::zwykla(200, tekstWydania(wydanie, *klucz)));
        s.ustaw("/spis/" + wydanie.spis, Odpowiedz::zwykla(200, spis));
        EXPECT_EQ(uruchom({s.adres()}), Stan::bladPlikow) << sciezka;
        // Shows that the manifest did arrive, and that a refused path is not treated as a damaged
        // download to be fetched again.
        EXPECT_EQ(s.ile("/spis/" + wydanie.spis), 1) << sciezka;
        EXPECT_EQ(plikiFolderu(dane + "/gra"), przed) << sciezka;
    }
    wydanie1Cale();
    // Release 2 must still install after eight refused offers numbered 3.
    EXPECT_EQ(uruchom({w.nginx->adresHttps()}), Stan::gotowe);
    EXPECT_EQ(roznice(plikiGry(dane), plikiFolderu(w.zrodlo2)), "");

    Wyniki tabela("serwer-wrogie-nazwy");
    tabela.wiersz(
        "Server fault",
        "hostile manifest names: .stan or .spis at the top, a copy's name, \".\" names, a "
        "file where a folder is, a path equal to another ignoring case",
        static_cast<long long>(std::size(wrogie)),
        "held: bladPlikow, nothing written, release 1 intact and playable; next sound "
        "run complete");
    if (!HasFailure()) tabela.zapisz();
}

}  // namespace
}  // namespace zimbrel
