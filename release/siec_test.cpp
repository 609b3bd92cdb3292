/*
 * Runs the HTTP client against local servers and judges it from three sides: what a fetch returns,
 * which requests the server saw, and which lines the client logged. An nginx server covers TLS and
 * HTTP/2, while a scripted server plays chosen answers, stalls and broken connections. The fixture
 * gives its tests separate log files, so an empty log means that no pass failed in that test.
 * Requests handed over without blocking end in a collector that the test waits on. Time bounds
 * count as results too: several lie close to a pause or timeout of the client, so a wrong wait
 * fails the test.
 */
#include "release/siec.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <zstd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "release/spis.h"
#include "release/wydanie.h"
#include "shared/log.h"
#include "shared/skrot.h"
#include "tests/serwery/serwer_nginx.h"
#include "tests/serwery/serwer_usterek.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"
#include "tests/wspolne/podpis_testowy.h"

namespace zimbrel {
namespace {

using namespace std::chrono_literals;
using testy::Odpowiedz;
using Zegar = std::chrono::steady_clock;

double sekundyOd(Zegar::time_point t) {
    return std::chrono::duration<double>(Zegar::now() - t).count();
}

// The connections nginx served its finished requests on, each of which must have been HTTP/2.
std::set<long> polaczeniaHttp2(const testy::SerwerNginx& nginx) {
    // Requests that shared a connection carry the same number and collapse into one entry, so the
    // size of the set is the count of connections used. A wrong protocol fails the test but does
    // not end the loop.
    std::set<long> numery;
    for (const auto& p : nginx.polaczenia()) {
        EXPECT_EQ(p.protokol, "HTTP/2.0");
        numery.insert(p.numer);
    }
    return numery;
}

class SiecTest : public testing::Test {
  protected:
    // The path must be set before a test makes its client, since the expectations on the log read
    // this file. TearDown runs before the fixture's members are destroyed, so the path changes
    // while the folder still exists.
    void SetUp() override { ustawSciezkeLogu(folder / "log.txt"); }
    void TearDown() override { ustawSciezkeLogu(""); }

    // The log's lines without their time stamps.
    std::vector<std::string> log() const {
        std::vector<std::string> linie;
        std::istringstream we(testy::czytajPlik(folder / "log.txt"));
        // The stamp is the first 21 characters: a line of 30 gives its last 9. A line of 21 or
        // fewer is kept whole, so it still shows up in a failed comparison instead of vanishing.
        for (std::string l; std::getline(we, l);) linie.push_back(l.size() > 21 ? l.substr(21) : l);
        return linie;
    }

    // googletest builds a new fixture for each test, so no test sees the log lines of another.
    testy::FolderTymczasowy folder;
};

TEST_F(SiecTest, FetchesADescriptorAndAPackedManifestOverHttps) {
    testy::SerwerNginx nginx;
    ASSERT_TRUE(nginx.dziala());
    const std::string spisTekst = "ZBSPIS1\np " + std::string(64, 'a') + " 0 pusty\n";
    // ZSTD_compressBound gives the worst-case size, so compression cannot run out of room. The
    // resize that follows cuts the buffer to the length really written; without it the file served
    // would end in zero bytes and `spisSpakowany` would be too large.
    std::string spakowany(ZSTD_compressBound(spisTekst.size()), '\0');
    spakowany.resize(
        ZSTD_compress(spakowany.data(), spakowany.size(), spisTekst.data(), spisTekst.size(), 3));
    testy::KluczTestowy klucz;
    Wydanie w;
    w.numer = 3;
    w.spis = skrotDanych(std::string_view(spisTekst));
    w.spisIle = static_cast<std::int64_t>(spisTekst.size());
    w.spisSpakowany = static_cast<std::int64_t>(spakowany.size());
    w.launcher = Kawalek{std::string(64, 'c'), 10, 0};
    w.adresy = {nginx.adresHttps() + "aktualizacje/"};
    nginx.dodajPlik("aktualizacje/wydanie-mac.txt", testy::podpisaneWydanie(w, klucz));
    nginx.dodajPlik("aktualizacje/spis/" + w.spis + ".z", spakowany);

    Siec siec(UstawieniaSieci{nginx.plikCA()});
    // The base has no trailing slash here, while the addresses in the descriptor have one. The
    // request paths checked at the end show that the client puts in the missing slash.
    siec.adresy = {nginx.adresHttps() + "aktualizacje"};
    std::optional<std::string> opis = siec.pobierz("wydanie-mac.txt", 65536, 2);
    ASSERT_TRUE(opis) << testing::PrintToString(log());
    std::optional<Wydanie> wydanie = czytajWydanie(*opis, klucz.publiczny());
    ASSERT_TRUE(wydanie);
    EXPECT_EQ(*wydanie, w);

    // The packed size from the signed descriptor serves as the limit, so a body even one byte
    // longer would be refused. The unpacked text is then checked against the digest from the same
    // descriptor before it is parsed.
    std::optional<std::string> spis =
        siec.pobierz("spis/" + wydanie->spis + ".z", wydanie->spisSpakowany, 4);
    ASSERT_TRUE(spis);
    std::optional<std::string> tekst = rozpakuj(*spis, wydanie->spisIle);
    ASSERT_TRUE(tekst);
    EXPECT_EQ(skrotDanych(std::string_view(*tekst)), wydanie->spis);
    std::optional<Spis> pliki = czytajSpis(*tekst);
    ASSERT_TRUE(pliki);
    EXPECT_EQ(pliki->count("pusty"), 1u);

    EXPECT_TRUE(log().empty());
    // A fetch that has returned does not show that the server has already recorded the request, so
    // the wait must come before the list is read.
    ASSERT_TRUE(nginx.czekajNaZadania(2));
    EXPECT_EQ(nginx.zadania(), (std::vector<std::string>{"/aktualizacje/wydanie-mac.txt",
                                                         "/aktualizacje/spis/" + w.spis + ".z"}));
}

TEST_F(SiecTest, RefusesACertificateOfAnotherAuthority) {
    testy::SerwerNginx nginx;
    ASSERT_TRUE(nginx.dziala());
    nginx.dodajPlik("x", "x");
    testy::FolderTymczasowy inny;
    testy::Certyfikaty obce;
    ASSERT_TRUE(testy::zrobCertyfikaty(inny.sciezka(), obce));
    // Each round makes a new client with one address and one pass, so it logs exactly one line.
    // That is why the same failure text is expected twice below.
    for (const std::string& ca : {obce.ca, std::string()}) {  // another authority, the system's
        Siec siec(UstawieniaSieci{ca});
        siec.adresy = {nginx.adresHttps()};
        EXPECT_FALSE(siec.pobierz("x", 10, 1));
    }
    const std::string blad =
        nginx.adresHttps() + "x: curl " + std::to_string(CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(log(), (std::vector<std::string>{blad, blad}));
}

TEST(HostLokalny, AllowsLoopbackAndLocalNamesOnly) {
    for (const char* h : {"127.0.0.1", "127.255.0.9", "[::1]", "localhost", "LOCALHOST", "drukarka",
                          "local", "serwer.local", "Serwer.LOCAL", "[::ffff:127.0.0.1]"}) {
        EXPECT_TRUE(hostLokalny(h)) << h;
    }
    for (const char* h :
         {"10.0.0.1", "192.168.1.1", "128.0.0.1", "[::2]", "[fe80::1]", "", "zimbrel.pl",
          "x.local.pl", "localhost.example", ".local", "[::ffff:10.0.0.1]"}) {
        EXPECT_FALSE(hostLokalny(h)) << h;
    }
}

TEST_F(SiecTest, PlainHttpOnlyToLocalHosts) {
    testy::SerwerNginx nginx;
    ASSERT_TRUE(nginx.dziala());
    nginx.dodajPlik("x", "tresc");
    Siec siec;
    siec.adresy = {"http://zimbrel.example/a",
                   "http://10.1.2.3:" + std::to_string(nginx.portHttp())};
    EXPECT_FALSE(siec.pobierz("x", 100, 1));
    // Both addresses are refused within one pass, yet only the last failure of a pass is logged,
    // so the line for zimbrel.example does not appear.
    EXPECT_EQ(log(),
              std::vector<std::string>{"http://10.1.2.3:" + std::to_string(nginx.portHttp()) +
                                       "/x: zwykłe http tylko do adresów lokalnych"});
    for (const std::string& adres :
         {nginx.adresHttp(), "http://localhost:" + std::to_string(nginx.portHttp())}) {
        siec.adresy = {adres};
        EXPECT_EQ(siec.pobierz("x", 100, 1), "tresc") << adres;
    }
    EXPECT_TRUE(nginx.czekajNaZadania(2));
    // Exactly two requests arrived, one for each local address.
    EXPECT_EQ(nginx.zadania().size(), 2u);
}

TEST_F(SiecTest, FollowsRedirectsToHttpsOnly) {
    testy::SerwerNginx nginx;
    ASSERT_TRUE(nginx.dziala());
    nginx.dodajPlik("x", "tresc");
    testy::SerwerUsterek s;
    ASSERT_TRUE(s.dziala());
    Odpowiedz naHttps = Odpowiedz::zwykla(302, "");
    // Extra headers are given as raw text, so each must carry its own line ending.
    naHttps.naglowki = "Location: " + nginx.adresHttps() + "x\r\n";
    Odpowiedz naHttp = Odpowiedz::zwykla(302, "");
    naHttp.naglowki = "Location: " + nginx.adresHttp() + "x\r\n";
    s.ustaw("/https", naHttps);
    s.ustaw("/http", naHttp);
    Siec siec(UstawieniaSieci{nginx.plikCA()});
    siec.adresy = {s.adres()};
    EXPECT_EQ(siec.pobierz("https", 10, 1), "tresc");
    // The target exists and would be served over plain http, so the failure can only come from the
    // client's refusal to follow. A local host is allowed as a base address but not as the target
    // of a redirect.
    EXPECT_FALSE(siec.pobierz("http", 10, 1));
    EXPECT_EQ(log(), std::vector<std::string>{s.adres() + "http: curl " +
                                              std::to_string(CURLE_UNSUPPORTED_PROTOCOL)});
    EXPECT_TRUE(nginx.czekajNaZadania(1));
    // Both redirects lead to the same path, so it is the length of this list, one entry, that
    // shows the http target was not asked.
    EXPECT_EQ(nginx.zadania(), std::vector<std::string>{"/x"});
}

TEST_F(SiecTest, TriesTheAddressesFromTheOneThatLastDelivered) {
    testy::SerwerUsterek s;
    ASSERT_TRUE(s.dziala());
    s.ustaw("/a/x", Odpowiedz::zwykla(200, "a"));
    s.ustaw("/b/x", Odpowiedz::zwykla(404, ""));
    s.ustaw("/c/x", Odpowiedz::zwykla(200, "c"));
    Siec siec;
    siec.adresy = {s.adres() + "a", s.adres() + "b/", s.adres() + "c"};
    siec.ustawDobry(1);
    // Starting at index 1, b answers 404 and c delivers, which moves `dobry` to 2. The next fetch
    // starts at c, gets 500, wraps round to a and moves `dobry` to 0. That makes the four requests
    // listed below, with no log line, since each pass ended in a body.
    EXPECT_EQ(siec.pobierz("x", 10, 1), "c");
    EXPECT_EQ(siec.dobry(), 2);
    s.ustaw("/c/x", Odpowiedz::zwykla(500, ""));
    EXPECT_EQ(siec.pobierz("x", 10, 1), "a");
    EXPECT_EQ(siec.dobry(), 0);
    EXPECT_EQ(s.zadania(), (std::vector<std::string>{"/b/x", "/c/x", "/c/x", "/a/x"}));
    EXPECT_TRUE(log().empty());

    // An address that makes no URL costs no request; the next one is tried at once.
    siec.adresy = {"ht tp://zły", s.adres() + "b", s.adres() + "c/"};
    siec.ustawDobry(0);
    s.ustaw("/c/x", Odpowiedz::zwykla(200, "c"));
    EXPECT_EQ(siec.pobierz("x", 10, 1), "c");
    EXPECT_EQ(siec.dobry(), 2);
    siec.adresy = {s.adres() + "b", "http://[zły"};
    // `dobry` is still 2 from the fetch before, while the new list has only two entries, so it is
    // set again before fetching.
    siec.ustawDobry(0);
    EXPECT_FALSE(siec.pobierz("x", 10, 1));
    EXPECT_EQ(log(), std::vector<std::string>{"zły adres http://[zły"});
    // One request came from each of the three fetches that tried b; the malformed addresses caused
    // none.
    EXPECT_EQ(s.ile("/b/x"), 3);
}

TEST_F(SiecTest, LogsEveryFailedPassAndPausesBetweenPasses) {
    testy::SerwerUsterek s;
    ASSERT_TRUE(s.dziala());
    Siec siec;
    siec.adresy = {s.adres() + "a", s.adres() + "b"};
    const auto start = Zegar::now();
    EXPECT_FALSE(siec.pobierz("x", 10, 4));
    const double czas = sekundyOd(start);
    // The pauses add up to 3.5 s, so the bound leaves 0.1 s of slack.
    EXPECT_GE(czas, 3.4);  // 0.5 + 1 + 2 seconds of pauses
    EXPECT_LT(czas, 30.0);
    const std::string blad = s.adres() + "b/x: odpowiedź 404";
    EXPECT_EQ(log(), (std::vector<std::string>{blad, blad, blad, blad}));
    // Four passes over two addresses. The indexing of the eight times below relies on this count,
    // hence an assertion that ends the test.
    ASSERT_EQ(s.zadania().size(), 8u);
    EXPECT_EQ(siec.dobry(), 0);
    // Pauses of 0.5, 1 and 2 s lie between the last request of a pass and the first of the next.
    std::vector<Zegar::time_point> t = s.czasyZadan();
    double pauzy[3];
    for (int p = 0; p < 3; ++p) {
        // Requests 2p and 2p + 1 belong to pass p. For p = 1 the pause is t[4] - t[3]: from the
        // second request of the second pass to the first of the third.
        pauzy[p] = std::chrono::duration<double>(t[2 * p + 2] - t[2 * p + 1]).count();
    }
    EXPECT_GE(pauzy[0], 0.5);
    EXPECT_GE(pauzy[1], 1.0);
    EXPECT_GE(pauzy[2], 2.0);
    // The lower bounds alone would also accept three equal pauses of 2 s. Comparing neighbours
    // shows that the pauses grow; the steps should be 0.5 s and 1 s, and the margins allow for
    // scheduling delays.
    EXPECT_GT(pauzy[1], pauzy[0] + 0.3);
    EXPECT_GT(pauzy[2], pauzy[1] + 0.6);
}

TEST_F(SiecTest, NothingToDoGivesNothingAtOnce) {
    testy::SerwerUsterek s;
    Siec siec;
    const auto start = Zegar::now();
    EXPECT_FALSE(siec.pobierz("x", 10, 5));  // no addresses: no pauses either
    siec.adresy = {s.adres()};
    EXPECT_FALSE(siec.pobierz("x", 10, 0));
    EXPECT_FALSE(siec.pobierz("x", 10, -1));
    // The shortest pause is 0.5 s, so even one pause in any of the three fetches would break this
    // bound.
    EXPECT_LT(sekundyOd(start), 0.4);
    EXPECT_TRUE(log().empty());
    EXPECT_TRUE(s.zadania().empty());
}

TEST_F(SiecTest, AcceptsOnlyStatus200WithinTheLimit) {
    testy::SerwerUsterek s;
    ASSERT_TRUE(s.dziala());
    // With no announced length the client can only notice an excess by counting the bytes as they
    // arrive.
    auto bez = [](std::string tresc) {
        Odpowiedz o = Odpowiedz::zwykla(200, std::move(tresc));
        o.bezDlugosci = true;
        return o;
    };
    // Announces `dlugosc` bytes but stalls after three. The announced length alone must end the
    // transfer here, because three bytes stay under the limit of 1000 and waiting for silence
    // would take 20 s.
    auto ogloszona = [](std::int64_t dlugosc) {
        Odpowiedz o = Odpowiedz::zatrzymana("abc", 3);
        o.dlugosc = dlugosc;
        return o;
    };
    // Ten bytes under an announced length of 20 make a partial transfer, which must not pass as a
    // whole body even though the status is 200.
    Odpowiedz krotka = Odpowiedz::zwykla(200, "0123456789");
    krotka.dlugosc = 20;
    Odpowiedz zerwana = Odpowiedz::zatrzymana("0123456789", 5);
    zerwana.zerwij = true;
    struct Przypadek {
        const char* nazwa;
        Odpowiedz odpowiedz;
        std::int64_t limit;
        // Nothing here means that the fetch must fail. It differs from an empty string, which is a
        // successful fetch of an empty body, as in the case with a limit of 0.
        std::optional<std::string> tresc;
        std::string blad;  // after "URL: "
    } przypadki[] = {
        {"exactly the limit", Odpowiedz::zwykla(200, "0123456789"), 10, "0123456789", ""},
        {"one byte over", Odpowiedz::zwykla(200, "0123456789a"), 10, {}, "odpowiedź 200"},
        {"empty body", Odpowiedz::zwykla(200, ""), 0, "", ""},
        {"one byte over a limit of 0", Odpowiedz::zwykla(200, "x"), 0, {}, "odpowiedź 200"},
        {"negative limit", Odpowiedz::zwykla(200, ""), -1, {}, "odpowiedź 200"},
        {"no length, at the limit", bez("0123456789"), 10, "0123456789", ""},
        {"no length, over the limit", bez(std::string(4 << 20, 'x')), 1000, {}, "odpowiedź 200"},
        {"announced length over the limit",
         ogloszona(1'000'000'000'000),
         1000,
         {},
         "odpowiedź 200"},
        {"204", Odpowiedz::zwykla(204, ""), 10, {}, "odpowiedź 204"},
        {"206", Odpowiedz::zwykla(206, "x"), 10, {}, "odpowiedź 206"},
        {"304", Odpowiedz::zwykla(304, ""), 10, {}, "odpowiedź 304"},
        {"404 over the limit",
         Odpowiedz::zwykla(404, std::string(100, 'x')),
         10,
         {},
         "odpowiedź 404"},
        {"500", Odpowiedz::zwykla(500, "x"), 10, {}, "odpowiedź 500"},
        {"body shorter than announced",
         krotka,
         100,
         {},
         "curl " + std::to_string(CURLE_PARTIAL_FILE)},
        {"reset before any answer",
         Odpowiedz::zerwana(),
         100,
         {},
         "curl " + std::to_string(CURLE_RECV_ERROR)},
        {"reset inside the body", zerwana, 100, {}, "curl " + std::to_string(CURLE_RECV_ERROR)},
    };
    Siec siec;
    siec.adresy = {s.adres()};
    int n = 0;
    // Each case has its own path and log file, so answers and failure lines cannot mix, although
    // one client with its kept connections serves them all.
    for (auto& p : przypadki) {
        const std::string sciezka = "p" + std::to_string(n++);
        s.ustaw("/" + sciezka, p.odpowiedz);
        ustawSciezkeLogu(folder / sciezka);
        const auto start = Zegar::now();
        EXPECT_EQ(siec.pobierz(sciezka, p.limit, 1), p.tresc) << p.nazwa;
        // Well below the default silence limit of 20 s, so a transfer that ended only by timing
        // out would fail here.
        EXPECT_LT(sekundyOd(start), 5.0) << p.nazwa;  // abandoned, not waited out
        const std::string log = testy::czytajPlik(folder / sciezka);
        if (p.tresc) {
            EXPECT_EQ(log, "") << p.nazwa;
        } else {
            // The whole rest of the file is compared, line end included, so a second log line
            // would fail the case too.
            EXPECT_EQ(log.size() > 21 ? log.substr(21) : log,
                      s.adres() + sciezka + ": " + p.blad + "\n")
                << p.nazwa;
        }
    }
}

TEST_F(SiecTest, AFailureIsRetriedOnTheNextPass) {
    testy::SerwerUsterek s;
    ASSERT_TRUE(s.dziala());
    Odpowiedz zepsuta = Odpowiedz::zwykla(200, "zle");
    zepsuta.dlugosc = 9;
    // The answers are given in order, one per request. The first announces 9 bytes and sends 3, so
    // the first pass fails and is logged although the fetch succeeds in the end.
    s.ustaw("/x", {zepsuta, Odpowiedz::zwykla(200, "dobrze")});
    Siec siec;
    siec.adresy = {s.adres()};
    EXPECT_EQ(siec.pobierz("x", 100, 2), "dobrze");
    EXPECT_EQ(log(), std::vector<std::string>{s.adres() + "x: curl " +
                                              std::to_string(CURLE_PARTIAL_FILE)});
    EXPECT_EQ(s.ile("/x"), 2);
}

TEST_F(SiecTest, SendsItsUserAgentAndKeepsNoCookies) {
    testy::SerwerUsterek s;
    ASSERT_TRUE(s.dziala());
    Odpowiedz o = Odpowiedz::zwykla(200, "x");
    o.naglowki = "Set-Cookie: sesja=1; Path=/\r\n";
    s.ustaw("/x", o);
    Siec siec;
    siec.adresy = {s.adres()};
    ASSERT_TRUE(siec.pobierz("x", 1, 1));
    // The second request is the one that matters: only after the first answer is there a cookie to
    // send back.
    ASSERT_TRUE(siec.pobierz("x", 1, 1));
    std::vector<std::string> glowy = s.naglowki("/x");
    ASSERT_EQ(glowy.size(), 2u);
    for (const auto& g : glowy) {
        // The line breaks on both sides make this match the entire header, so a value with
        // anything after the name would fail.
        EXPECT_NE(g.find("\r\nUser-Agent: Zimbrel\r\n"), std::string::npos) << g;
        EXPECT_EQ(g.find("Cookie"), std::string::npos) << g;
    }
}

// A request sent ahead is the first try of its fetch: it goes out before the fetch waits, a
// failed one goes on at the next address as any first try would, and one never waited for is
// given up without waiting for its answer.
// Collects the results of requests handed over with `wyslij`.
class Zbieracz : public Siec::Odbiorca {
  public:
    // Runs on a transfer thread, so it only stores the result under the lock and wakes the waiting
    // test. That keeps it short, as the interface demands.
    void odebrano(Siec::Odpowiedz o) override {
        std::lock_guard l(zamek_);
        odpowiedzi_.push_back(std::move(o));
        jest_.notify_all();
    }
    // The first `ile` results, in the order they came; fewer when `najdluzej` passes first.
    std::vector<Siec::Odpowiedz> czekaj(std::size_t ile,
                                        std::chrono::milliseconds najdluzej = 20s) {
        std::unique_lock l(zamek_);
        // The predicate guards against spurious wakeups and against results that came before the
        // wait began. Results are copied out and stay stored, so `ile` counts from the collector's
        // creation: after one result has been read, waiting for the next takes czekaj(2).
        jest_.wait_for(l, najdluzej, [&] { return odpowiedzi_.size() >= ile; });
        return odpowiedzi_;
    }

  private:
    std::mutex zamek_;
    std::condition_variable jest_;
    std::vector<Siec::Odpowiedz> odpowiedzi_;
};

TEST_F(SiecTest, RequestsHandedOverComeBackOnceEach) {
    testy::SerwerUsterek s;
    ASSERT_TRUE(s.dziala());
    s.ustaw("/a/x", Odpowiedz::zwykla(200, "a"));
    s.ustaw("/b/x", Odpowiedz::zwykla(200, "b"));
    s.ustaw("/a/z", Odpowiedz::zatrzymana("0123456789", 2));
    Siec siec;
    siec.adresy = {s.adres() + "a", s.adres() + "b"};
    siec.ustawDobry(1);

    // To the address named, or to the one `dobry` names when it is sent; a failure is a text.
    {
        // The collector must outlive its requests. Each block therefore waits for its results, or
        // gives them up, before the collector goes out of scope.
        Zbieracz z;
        siec.wyslij(z, {"x", 10, 0, 0ms, 1});
        siec.wyslij(z, {"x", 10, -1, 0ms, 2});
        // A limit of 0 against a body of one byte gives a failure that still names status 200.
        siec.wyslij(z, {"x", 0, 0, 0ms, 3});
        auto w = z.czekaj(3);
        ASSERT_EQ(w.size(), 3u);
        // Results may arrive in any order, so they are looked up by `znacznik` rather than by
        // position.
        std::map<std::uint64_t, Siec::Odpowiedz> po;
        for (auto& o : w) po[o.znacznik] = o;
        EXPECT_EQ(po[1].tresc, "a");
        EXPECT_EQ(po[1].adres, 0);
        EXPECT_EQ(po[2].tresc, "b");
        EXPECT_EQ(po[2].adres, 1);
        EXPECT_EQ(po[3].tresc, std::nullopt);
        EXPECT_EQ(po[3].blad, s.adres() + "a/x: odpowiedź 200");
        EXPECT_EQ(siec.dobry(), 1);  // only the caller decides what delivered
    }
    // A delayed request is not sent before its time, and comes back unsent when withdrawn;
    // a stalled one is given up without a result.
    {
        Zbieracz z;
        const auto start = Zegar::now();
        siec.wyslij(z, {"x", 10, 0, 300ms, 1});
        auto w = z.czekaj(1);
        ASSERT_EQ(w.size(), 1u);
        EXPECT_GE(sekundyOd(start), 0.3);
        siec.wyslij(z, {"x", 10, 0, 10s, 2});
        // The delay of 10 s has barely begun, so the request is still unsent and can be withdrawn.
        // Its result comes second in the collector, after that of the delayed request above.
        siec.wycofaj(z, {2});
        w = z.czekaj(2);
        ASSERT_EQ(w.size(), 2u);
        EXPECT_TRUE(w[1].wycofana);
        EXPECT_EQ(w[1].tresc, std::nullopt);
        EXPECT_LT(sekundyOd(start), 5.0);
        // Two requests from the first block and the one delayed by 300 ms make three.
        EXPECT_EQ(s.ile("/a/x"), 3);  // the withdrawn one never went out

        siec.wyslij(z, {"z", 100, 0, 0ms, 3});
        while (s.ile("/a/z") == 0) std::this_thread::sleep_for(5ms);
        // The loop above has made sure that the request reached the server, so this gives up a
        // transfer already under way, not one still waiting to be sent.
        siec.porzucWszystkie(z);
        EXPECT_LT(sekundyOd(start), 5.0);
        // Waits 300 ms for a third result that must not come; the two stored earlier are still
        // there.
        EXPECT_EQ(z.czekaj(3, 300ms).size(), 2u);
    }
    // While the stop flag is raised, a request ends at once without going out.
    {
        Zbieracz z;
        // The flag is not lowered again, so this block has to come last.
        siec.ustawStop(true);
        siec.wyslij(z, {"x", 10, 0, 0ms, 1});
        auto w = z.czekaj(1);
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0].blad, s.adres() + "a/x: curl 42");
        EXPECT_EQ(s.ile("/a/x"), 3);
    }
    EXPECT_TRUE(log().empty());
}

TEST_F(SiecTest, StopEndsAStalledTransferAndEverythingAfterIt) {
    testy::SerwerUsterek s;
    ASSERT_TRUE(s.dziala());
    s.ustaw("/a/x", Odpowiedz::zatrzymana("0123456789", 2));
    Siec siec;
    siec.adresy = {s.adres() + "a", s.adres() + "b"};
    // Starts with a value, so that an empty result can only come from the fetch itself. It is read
    // after the join, which makes the thread's write visible here.
    std::optional<std::string> wynik = "nie skonczone";
    std::atomic<bool> koniec = false;
    std::thread t([&] {
        wynik = siec.pobierz("x", 100, 4);
        koniec = true;
    });
    while (s.ile("/a/x") == 0) std::this_thread::sleep_for(5ms);
    // The server has seen the request by now; the extra wait gives the transfer time to receive
    // its 2 bytes and stall, and shows that the fetch is still blocked.
    std::this_thread::sleep_for(200ms);
    ASSERT_FALSE(koniec);
    const auto start = Zegar::now();
    siec.ustawStop(true);
    t.join();
    EXPECT_LT(sekundyOd(start), 2.0);
    EXPECT_FALSE(wynik);
    // Three more passes and address b remained, yet there is one line and one request: the stop
    // ends the fetch, not just the current transfer.
    EXPECT_EQ(log(), std::vector<std::string>{s.adres() + "a/x: curl " +
                                              std::to_string(CURLE_ABORTED_BY_CALLBACK)});
    EXPECT_EQ(s.zadania(), std::vector<std::string>{"/a/x"});

    // While the flag stays set, fetches give nothing and ask nobody.
    EXPECT_FALSE(siec.pobierz("x", 100, 3));
    EXPECT_EQ(s.zadania().size(), 1u);
    siec.ustawStop(false);
    EXPECT_FALSE(siec.pobierz("b", 100, 1));
    // Lowering the flag makes the client usable again. The last fetch asks for /a/b and /b/b,
    // neither of which is set up, and adds two requests to the first one.
    EXPECT_EQ(s.zadania().size(), 3u);
}

TEST_F(SiecTest, StopEndsAPause) {
    testy::SerwerUsterek s;
    ASSERT_TRUE(s.dziala());
    Siec siec;
    siec.adresy = {s.adres()};
    std::thread t([&] { EXPECT_FALSE(siec.pobierz("x", 100, 4)); });
    // After the third pass comes a pause of 2 s.
    while (s.ile("/x") < 3) std::this_thread::sleep_for(5ms);
    // Gives the third pass time to fail and its pause to begin. About 1.9 s of that pause remain
    // when the flag is raised, so a pause that ignored it would break the bound of 1 s.
    std::this_thread::sleep_for(100ms);
    const auto start = Zegar::now();
    siec.ustawStop(true);
    t.join();
    EXPECT_LT(sekundyOd(start), 1.0);
    EXPECT_EQ(s.ile("/x"), 3);
    EXPECT_EQ(log().size(), 3u);
}

TEST_F(SiecTest, ASilentServerEndsTheTransfer) {
    testy::SerwerUsterek s;
    ASSERT_TRUE(s.dziala());
    s.ustaw("/x", Odpowiedz::zatrzymana("0123456789", 3));
    UstawieniaSieci u;
    u.sekundyBezDanych = 1;
    Siec siec(u);
    siec.adresy = {s.adres()};
    const auto start = Zegar::now();
    EXPECT_FALSE(siec.pobierz("x", 100, 1));
    EXPECT_GE(sekundyOd(start), 0.9);
    // Half the default limit of 20 s, so the test also fails if the shorter setting is ignored.
    EXPECT_LT(sekundyOd(start), 10.0);
    EXPECT_EQ(log(), std::vector<std::string>{s.adres() + "x: curl " +
                                              std::to_string(CURLE_OPERATION_TIMEDOUT)});
}

TEST_F(SiecTest, ManyThreadsShareConnectionsAtMostTenPerHost) {
    testy::SerwerUsterek s;
    ASSERT_TRUE(s.dziala());
    Odpowiedz wolna = Odpowiedz::zwykla(200, "wolna");
    // Holding each answer for 300 ms makes the 16 fetches overlap, so they need more than the 10
    // connections allowed and some have to wait.
    wolna.zwlokaMs = 300;
    s.ustaw("/wolna", wolna);
    for (int i = 0; i < 8; ++i)
        s.ustaw("/szybka" + std::to_string(i), Odpowiedz::zwykla(200, std::to_string(i)));
    Siec siec;
    siec.adresy = {s.adres()};

    std::atomic<int> dobre = 0;
    std::vector<std::thread> watki;
    watki.reserve(16);
    for (int i = 0; i < 16; ++i) {
        watki.emplace_back([&] { dobre += siec.pobierz("wolna", 10, 1) == "wolna"; });
    }
    for (auto& w : watki) w.join();
    EXPECT_EQ(dobre, 16);
    EXPECT_LE(s.najwiecejNaRaz(), 10);
    const int poWolnych = s.polaczenia();
    EXPECT_LE(poWolnych, 10);

    watki.clear();
    for (int i = 0; i < 8; ++i) {
        // `i` is captured by value because the loop changes it while the thread runs; the rest is
        // shared by reference and lives until the join.
        watki.emplace_back([&, i] {
            for (int j = 0; j < 25; ++j) {
                const std::string n = std::to_string(i);
                dobre += siec.pobierz("szybka" + n, 10, 1) == n;
            }
        });
    }
    for (auto& w : watki) w.join();
    // Each comparison adds 1 or 0: 16 slow fetches, then 8 threads of 25 quick ones.
    EXPECT_EQ(dobre, 16 + 200);
    EXPECT_LE(s.polaczenia(), 10);  // connections left by any thread are reused by the others
    EXPECT_TRUE(log().empty());
}

TEST_F(SiecTest, EightThreadsOverHttps) {
    testy::SerwerNginx nginx;
    ASSERT_TRUE(nginx.dziala());
    for (int i = 0; i < 8; ++i) {
        nginx.dodajPlik("k/" + std::to_string(i),
                        std::string(100'000 + i, static_cast<char>('a' + i)));
    }
    Siec siec(UstawieniaSieci{nginx.plikCA()});
    siec.adresy = {nginx.adresHttps()};
    std::atomic<int> dobre = 0;
    std::vector<std::thread> watki;
    watki.reserve(8);
    for (int i = 0; i < 8; ++i) {
        watki.emplace_back([&, i] {
            for (int j = 0; j < 20; ++j) {
                // Staggers the threads so that they ask for different files at the same time. The
                // bodies differ in letter and length, so one delivered to the wrong fetch would be
                // noticed; the limit of 100'007 just fits the longest.
                const int k = (i + j) % 8;
                dobre += siec.pobierz("k/" + std::to_string(k), 100'007, 2) ==
                         std::string(100'000 + k, static_cast<char>('a' + k));
            }
        });
    }
    for (auto& w : watki) w.join();
    EXPECT_EQ(dobre, 160);
    EXPECT_TRUE(log().empty());
}

// A rate cap holds the whole client, every transfer at once, below it; the bodies arrive whole.
TEST_F(SiecTest, ARateCapIsSharedByEveryTransfer) {
    testy::SerwerNginx nginx;
    ASSERT_TRUE(nginx.dziala());
    constexpr int kPlikow = 6;
    constexpr std::size_t kBajtow = 400'000;
    for (int i = 0; i < kPlikow; ++i) {
        nginx.dodajPlik("k/" + std::to_string(i), std::string(kBajtow, static_cast<char>('a' + i)));
    }
    UstawieniaSieci u{nginx.plikCA()};
    // A cap applied to each transfer alone would let all six finish in about 0.4 s, since each
    // body is only 400 kB. The lower bound on the time tells a shared cap from that.
    u.najwyzejNaSekunde = 1'000'000;
    Siec siec(u);
    siec.adresy = {nginx.adresHttps()};
    const auto start = std::chrono::steady_clock::now();
    std::atomic<int> dobre = 0;
    std::vector<std::thread> watki;
    watki.reserve(kPlikow);
    for (int i = 0; i < kPlikow; ++i) {
        watki.emplace_back([&, i] {
            dobre += siec.pobierz("k/" + std::to_string(i), kBajtow, 1) ==
                     std::string(kBajtow, static_cast<char>('a' + i));
        });
    }
    for (auto& w : watki) w.join();
    const double sekund =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(dobre, kPlikow);
    // 2.4 MB under 1 MB/s, less the quarter second the budget may hold at the start: it cannot
    // have come faster (how close to the cap it came is for the benchmark to say).
    EXPECT_GE(sekund, 2.0);
    EXPECT_TRUE(log().empty());
}

TEST_F(SiecTest, ManyRequestsGoOverHttp2OnAtMostTenConnections) {
    testy::SerwerNginx nginx;
    ASSERT_TRUE(nginx.dziala());
    constexpr int watkow = 40;
    for (int i = 0; i < watkow; ++i) nginx.dodajPlik("k/" + std::to_string(i), std::to_string(i));
    Siec siec(UstawieniaSieci{nginx.plikCA()});
    siec.adresy = {nginx.adresHttps()};
    std::atomic<int> dobre = 0;
    std::vector<std::thread> watki;
    watki.reserve(watkow);
    for (int i = 0; i < watkow; ++i) {
        watki.emplace_back([&, i] {
            for (int j = 0; j < 5; ++j) {
                // Each file holds its own number, so a mixed-up answer cannot match. Each thread
                // starts at a different file and walks through five, wrapping after the last.
                const std::string n = std::to_string((i + j) % watkow);
                dobre += siec.pobierz("k/" + n, 10, 1) == n;
            }
        });
    }
    for (auto& w : watki) w.join();
    EXPECT_EQ(dobre, watkow * 5);
    ASSERT_TRUE(nginx.czekajNaZadania(std::size_t{watkow} * 5));
    const std::set<long> numery = polaczeniaHttp2(nginx);
    EXPECT_LE(numery.size(), 10u);
    // With only one pass allowed, any failed transfer would have left a line here.
    EXPECT_TRUE(log().empty());
}

// Requests in flight together spread over the host's 10 connections instead of crowding onto
// one: each connection is a TCP flow of its own, so one loss on the link slows one of them.
TEST_F(SiecTest, RequestsInFlightTogetherSpreadOverTheHostsConnections) {
    testy::SerwerNginx nginx;
    ASSERT_TRUE(nginx.dziala());
    constexpr int ile = 60;
    const std::string tresc(std::size_t{96} * 1024, 'w');  // 1.5 s at the server's rate
    for (int i = 0; i < ile; ++i) nginx.dodajPlik("wolno/" + std::to_string(i), tresc);
    Siec siec(UstawieniaSieci{nginx.plikCA()});
    siec.adresy = {nginx.adresHttps()};
    Zbieracz z;
    for (int i = 0; i < ile; ++i) {
        // The address is named outright, and the limit of 1 MiB is far above the 96 KiB body, so
        // neither plays a part in how the requests spread.
        siec.wyslij(z, {"wolno/" + std::to_string(i), 1 << 20, 0, 0ms, std::uint64_t(i)});
    }
    int dobre = 0;
    // All bodies are equal, so the order of arrival does not matter and the tags are not looked
    // at.
    for (const auto& o : z.czekaj(ile)) dobre += o.tresc == tresc;
    EXPECT_EQ(dobre, ile);
    ASSERT_TRUE(nginx.czekajNaZadania(ile));
    const std::set<long> numery = polaczeniaHttp2(nginx);
    // Five connections for 60 requests is the least accepted; the test does not demand that all
    // ten be opened.
    EXPECT_GE(numery.size(), 5u);
    EXPECT_LE(numery.size(), 10u);
    EXPECT_TRUE(log().empty());
}

}  // namespace
}  // namespace zimbrel
