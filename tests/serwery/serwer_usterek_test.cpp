/*
 * Tests SerwerUsterek with curl as the client: the order of programmed answers, the faults as curl
 * reports them, and a stop during a stall. Each test programs its paths before requesting them,
 * then compares curl's result or the server's own records.
 */
#include "tests/serwery/serwer_usterek.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/serwery/pobierz_curl.h"

namespace zimbrel::testy {
namespace {

TEST(SerwerUsterek, AnswersInTheProgrammedOrderAndCounts) {
    SerwerUsterek s;
    ASSERT_TRUE(s.dziala());
    s.ustaw("/a", {Odpowiedz::zwykla(500, "zle"), Odpowiedz::zwykla(200, "dobrze")});
    WynikCurl w1 = pobierzCurl(s.adres() + "a");
    WynikCurl w2 = pobierzCurl(s.adres() + "a");
    WynikCurl w3 = pobierzCurl(s.adres() + "a");
    EXPECT_EQ(w1.status, 500);
    EXPECT_EQ(w1.tresc, "zle");
    EXPECT_EQ(w2.status, 200);
    EXPECT_EQ(w2.tresc, "dobrze");
    EXPECT_EQ(w3.tresc, "dobrze");
    EXPECT_EQ(pobierzCurl(s.adres() + "b").status, 404);
    EXPECT_EQ(s.ile("/a"), 3);
    EXPECT_EQ(s.ile("/b"), 1);
    EXPECT_EQ(s.zadania(), (std::vector<std::string>{"/a", "/a", "/a", "/b"}));
    ASSERT_EQ(s.naglowki("/a").size(), 3u);
    EXPECT_EQ(s.naglowki("/a")[0].rfind("GET /a HTTP/1.1\r\n", 0), 0u);
}

TEST(SerwerUsterek, ShowsTransportFaults) {
    SerwerUsterek s;
    ASSERT_TRUE(s.dziala());
    Odpowiedz krotsza = Odpowiedz::zwykla(200, "abc");
    // Announces 10 bytes but sends 3 and closes, which curl reports as a partial file.
    krotsza.dlugosc = 10;
    s.ustaw("/krotsza", krotsza);
    s.ustaw("/zerwana", Odpowiedz::zerwana());
    Odpowiedz bez = Odpowiedz::zwykla(200, "do konca");
    bez.bezDlugosci = true;
    s.ustaw("/bez", bez);
    s.ustaw("/stoi", Odpowiedz::zatrzymana("0123456789", 4));

    EXPECT_EQ(pobierzCurl(s.adres() + "krotsza").kod, CURLE_PARTIAL_FILE);
    CURLcode zerwana = pobierzCurl(s.adres() + "zerwana").kod;
    // The reset arrives before any byte of an answer, and curl may report that in either way.
    EXPECT_TRUE(zerwana == CURLE_RECV_ERROR || zerwana == CURLE_GOT_NOTHING) << zerwana;
    EXPECT_EQ(pobierzCurl(s.adres() + "bez").tresc, "do konca");

    auto start = std::chrono::steady_clock::now();
    WynikCurl stoi = pobierzCurl(s.adres() + "stoi", "", 1);
    EXPECT_EQ(stoi.kod, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(stoi.tresc, "0123");
    // Slightly under the 1 s limit given to curl, to show that the transfer really stood still
    // until then.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

TEST(SerwerUsterek, StopsWhileAClientStalls) {
    auto s = std::make_unique<SerwerUsterek>();
    // 0 is a real limit, unlike -1: the header goes out, then no body byte.
    s->ustaw("/stoi", Odpowiedz::zatrzymana("xy", 0));
    std::thread klient([&] { pobierzCurl(s->adres() + "stoi", "", 30); });
    while (s->ile("/stoi") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto start = std::chrono::steady_clock::now();
    // The request has been counted, so the client thread has finished using `s`. Its own limit is
    // 30 s; a destructor that waited for the client would break the 5 s bound.
    s.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    klient.join();
}

}  // namespace
}  // namespace zimbrel::testy
