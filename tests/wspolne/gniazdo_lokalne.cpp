/*
 * Opens loopback TCP sockets through one routine, `utworz`, which the named factories call with
 * different flags. A guard and its listener can share a port because both set SO_REUSEADDR and
 * only one of them listens. Failure at any step yields a default object, whose port is 0.
 */
#include "tests/wspolne/gniazdo_lokalne.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace zimbrel::testy {

GniazdoLokalne GniazdoLokalne::utworz(int port, bool wspolny, bool nasluch) {
    GniazdoLokalne g;
    Deskryptor s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nasluch ? SOCK_NONBLOCK : 0), 0));
    if (!s.otwarty()) return g;
    int jeden = 1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t d = sizeof a;
    // SO_REUSEADDR has to be set before bind to count; getsockname then replaces port 0 in `a`
    // with the one the kernel picked.
    if ((wspolny && ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &jeden, sizeof jeden) != 0) ||
        ::bind(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (nasluch && ::listen(s.fd(), 511) != 0) ||
        ::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&a), &d) != 0) {
        return g;
    }
    g.fd_ = std::move(s);
    g.port_ = ntohs(a.sin_port);
    return g;
}

GniazdoLokalne GniazdoLokalne::bezSerwera() {
    return utworz(0, false, false);
}

GniazdoLokalne GniazdoLokalne::nasluchujace() {
    return utworz(0, false, true);
}

GniazdoLokalne GniazdoLokalne::straznik() {
    return utworz(0, true, false);
}

GniazdoLokalne GniazdoLokalne::nasluchNaTymPorcie() const {
    return dziala() ? utworz(port_, true, true) : GniazdoLokalne();
}

std::string GniazdoLokalne::adres() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void GniazdoLokalne::zamknij() {
    fd_.zamknij();
}

}  // namespace zimbrel::testy
