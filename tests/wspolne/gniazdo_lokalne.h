// TCP sockets of the test process on 127.0.0.1, each bound to a port the kernel picked. A port
// is never picked by binding and closing: whoever needs it holds the socket as long as it does.
#pragma once

#include <string>

#include "shared/deskryptor.h"

namespace zimbrel::testy {

class GniazdoLokalne {
  public:
    // Bound, not listening, without SO_REUSEADDR: connections to its port are refused, and no
    // other socket can take the port while it lives. An address where no server is.
    static GniazdoLokalne bezSerwera();
    // Bound and listening (non-blocking): for a server inside the test process.
    static GniazdoLokalne nasluchujace();
    // Bound like `bezSerwera` but with SO_REUSEADDR, so that `nasluchNaTymPorcie` can listen
    // beside it: once that listener is closed, the port refuses connections and stays reserved
    // while the guard lives.
    static GniazdoLokalne straznik();
    // A listening socket on this one's port (with SO_REUSEADDR); for a guard only.
    GniazdoLokalne nasluchNaTymPorcie() const;

    GniazdoLokalne() = default;

    // True when the socket is bound (and listening, where asked for).
    bool dziala() const { return fd_.otwarty(); }
    // The descriptor (close-on-exec), -1 when it failed.
    int fd() const { return fd_.fd(); }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT/".
    std::string adres() const;
    // Closes it now.
    void zamknij();

  private:
    static GniazdoLokalne utworz(int port, bool wspolny, bool nasluch);
    Deskryptor fd_;
    int port_ = 0;
};

}  // namespace zimbrel::testy
