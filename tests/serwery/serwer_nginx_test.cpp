/*
 * Checks SerwerNginx from outside, with curl requests against the ports it reports. The first
 * three tests cover serving, certificate trust and the server's end with its object; the last two
 * cover an explicit stop and the death of the owning process. A stopped server is recognised by
 * CURLE_COULDNT_CONNECT, so a time-out or an HTTP error does not pass for one.
 */
#include "tests/serwery/serwer_nginx.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/serwery/pobierz_curl.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel::testy {
namespace {

TEST(SerwerNginx, ServesTheFolderOverHttpAndHttps) {
    SerwerNginx s;
    ASSERT_TRUE(s.dziala());
    ASSERT_TRUE(s.dodajPlik("a/b.txt", "tresc"));

    WynikCurl http = pobierzCurl(s.adresHttp() + "a/b.txt");
    EXPECT_EQ(http.kod, CURLE_OK);
    EXPECT_EQ(http.status, 200);
    EXPECT_EQ(http.tresc, "tresc");

    WynikCurl https = pobierzCurl(s.adresHttps() + "a/b.txt", s.plikCA());
    EXPECT_EQ(https.kod, CURLE_OK);
    EXPECT_EQ(https.status, 200);
    EXPECT_EQ(https.tresc, "tresc");

    // Built by hand so that the name localhost is tried whatever host adresHttps() uses.
    EXPECT_EQ(
        pobierzCurl("https://localhost:" + std::to_string(s.portHttps()) + "/a/b.txt", s.plikCA())
            .status,
        200);
    EXPECT_EQ(pobierzCurl(s.adresHttp() + "nie-ma").status, 404);

    ASSERT_TRUE(s.czekajNaZadania(4)) << s.bledy();
    EXPECT_EQ(s.zadania(),
              (std::vector<std::string>{"/a/b.txt", "/a/b.txt", "/a/b.txt", "/nie-ma"}));
}

TEST(SerwerNginx, ItsCertificateFailsAgainstAnotherAuthority) {
    SerwerNginx s;
    ASSERT_TRUE(s.dziala());
    s.dodajPlik("x", "x");
    FolderTymczasowy inny;
    Certyfikaty c;
    // A sound authority that did not sign the server's certificate, so the failure below comes
    // from trust and not from an unreadable CA file.
    ASSERT_TRUE(zrobCertyfikaty(inny.sciezka(), c));
    EXPECT_EQ(pobierzCurl(s.adresHttps() + "x", c.ca).kod, CURLE_PEER_FAILED_VERIFICATION);
}

TEST(SerwerNginx, ServesAGivenFolderAndStopsWithItsOwner) {
    FolderTymczasowy f;
    zapiszPlik(f / "plik", "abc");
    int port = 0;
    {
        SerwerNginx s(f.sciezka());
        ASSERT_TRUE(s.dziala());
        // Kept outside the block, because the port is still needed once `s` is destroyed.
        port = s.portHttp();
        EXPECT_EQ(pobierzCurl(s.adresHttp() + "plik").tresc, "abc");
    }
    EXPECT_EQ(pobierzCurl("http://127.0.0.1:" + std::to_string(port) + "/plik", "", 2).kod,
              CURLE_COULDNT_CONNECT);
}

// Stopped, it leaves addresses where the server has gone, refused while the object lives (the
// guards that keep the ports are tested with GniazdoLokalne).
TEST(SerwerNginx, StoppedItsPortsRefuse) {
    SerwerNginx s;
    ASSERT_TRUE(s.dziala());
    s.dodajPlik("x", "x");
    ASSERT_EQ(pobierzCurl(s.adresHttp() + "x").status, 200);
    s.zatrzymaj();
    EXPECT_FALSE(s.dziala());
    for (int port : {s.portHttp(), s.portHttps()}) {
        // Plain HTTP does for the HTTPS port too: a refused connection fails before any TLS would
        // begin.
        EXPECT_EQ(pobierzCurl("http://127.0.0.1:" + std::to_string(port) + "/x", "", 2).kod,
                  CURLE_COULDNT_CONNECT);
    }
}

TEST(SerwerNginx, DiesWithTheProcessThatStartedIt) {
    int rura[2];
    ASSERT_EQ(::pipe(rura), 0);
    pid_t dziecko = ::fork();
    ASSERT_GE(dziecko, 0);
    if (dziecko == 0) {
        ::close(rura[0]);
        SerwerNginx s;
        // 0 tells the parent that the server did not start; ASSERT_GT below turns it into a
        // failure.
        int port = s.dziala() ? s.portHttp() : 0;
        if (::write(rura[1], &port, sizeof port) != sizeof port) ::_exit(1);
        ::pause();  // killed below without running any destructor
        ::_exit(0);
    }
    ::close(rura[1]);
    int port = 0;
    ASSERT_EQ(::read(rura[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    ::close(rura[0]);
    ASSERT_GT(port, 0);
    ::kill(dziecko, SIGKILL);
    ::waitpid(dziecko, nullptr, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    CURLcode kod = CURLE_OK;
    // The server may outlive the killed child for a moment, so ask up to 100 times, 50 ms apart,
    // until the port refuses.
    for (int i = 0; i < 100 && kod != CURLE_COULDNT_CONNECT; ++i) {
        kod = pobierzCurl(url, "", 1).kod;
        if (kod != CURLE_COULDNT_CONNECT) ::usleep(50000);
    }
    EXPECT_EQ(kod, CURLE_COULDNT_CONNECT);
}

}  // namespace
}  // namespace zimbrel::testy
