/*
 * Checks from outside, with plain sockets, what the helper sockets promise about their port: a
 * connection is refused where nobody listens, and a second bind fails while the holder lives.
 */
#include "tests/wspolne/gniazdo_lokalne.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace zimbrel::testy {
namespace {

// The errno of connecting to, or of binding (without SO_REUSEADDR), 127.0.0.1:port; 0: it worked.
int sprobuj(int port, bool polacz) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    auto* adres = reinterpret_cast<sockaddr*>(&a);
    // errno is read before close, which could overwrite it.
    int wynik =
        (polacz ? ::connect(s, adres, sizeof a) : ::bind(s, adres, sizeof a)) == 0 ? 0 : errno;
    ::close(s);
    return wynik;
}

TEST(GniazdoLokalne, AnAddressWithoutAServerRefusesAndKeepsItsPort) {
    auto g = GniazdoLokalne::bezSerwera();
    ASSERT_TRUE(g.dziala());
    EXPECT_GT(g.port(), 0);
    EXPECT_EQ(g.adres(), "http://127.0.0.1:" + std::to_string(g.port()) + "/");
    EXPECT_EQ(sprobuj(g.port(), true), ECONNREFUSED);
    EXPECT_EQ(sprobuj(g.port(), false), EADDRINUSE);
}

TEST(GniazdoLokalne, AGuardKeepsThePortOnceItsListenerCloses) {
    auto straznik = GniazdoLokalne::straznik();
    auto nasluch = straznik.nasluchNaTymPorcie();
    ASSERT_TRUE(nasluch.dziala());
    EXPECT_EQ(nasluch.port(), straznik.port());
    // The kernel completes the connection in the listener's backlog, so nothing has to call
    // accept.
    EXPECT_EQ(sprobuj(straznik.port(), true), 0);
    nasluch.zamknij();
    // The guard is bound but does not listen, so the connection is refused, while its bind still
    // blocks a socket without SO_REUSEADDR.
    EXPECT_EQ(sprobuj(straznik.port(), true), ECONNREFUSED);
    EXPECT_EQ(sprobuj(straznik.port(), false), EADDRINUSE);
}

}  // namespace
}  // namespace zimbrel::testy
