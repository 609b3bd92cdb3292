// A real nginx serving a folder over HTTP and HTTPS (with HTTP/2) on 127.0.0.1, for the tests that
// use it.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/serwery/certyfikaty.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/gniazdo_lokalne.h"
#include "tests/wspolne/proces_potomny.h"

namespace zimbrel::testy {

// Starts /usr/sbin/nginx as a child process in the foreground (a master with one worker, in a
// process group of their own), with its prefix, configuration, pid file, logs and a fresh
// certificate authority in its own temporary folder. Its two ports of 127.0.0.1 are bound and
// listening in the test process before nginx starts, and nginx takes over those sockets (the
// NGINX environment variable), so no other test can ever meet it on a port. The ports stay
// reserved until the destructor, also after `zatrzymaj`. The destructor stops it; it also stops
// when the thread that created it ends (PR_SET_PDEATHSIG), so create it on a thread that
// outlives it, usually the test's own.
class SerwerNginx {
  public:
    // Serves `folder` (an existing folder; its files are read at each request); with `zapis`
    // it also takes PUT requests that write files there (WebDAV), as a publisher's origin does.
    explicit SerwerNginx(const std::string& folder, bool zapis = false);
    // Serves a fresh empty folder of its own; see `folder()` and `dodajPlik`.
    SerwerNginx();
    // A CDN edge: a caching proxy in front of the origin at `adres` (its "http://...:PORT/"),
    // keeping what the origin's Cache-Control allows, in a cache of its own that starts empty.
    struct Brzeg {
        std::string adres;
    };
    explicit SerwerNginx(Brzeg brzeg);
    ~SerwerNginx();
    SerwerNginx(const SerwerNginx&) = delete;
    SerwerNginx& operator=(const SerwerNginx&) = delete;

    // True when nginx runs and accepts; otherwise the reason went to stderr.
    bool dziala() const { return nginx_ != nullptr; }
    // Stops nginx now. Its ports stay reserved while the object lives, and refuse connections:
    // addresses where the server has gone.
    void zatrzymaj();

    // The folder served at "/"; files under "wolno/" are sent at 64 KiB/s each.
    const std::string& folder() const { return folder_; }
    // Writes `tresc` to `sciezka` (relative, folders created as needed) inside the served folder.
    bool dodajPlik(const std::string& sciezka, std::string_view tresc) const;

    // Base addresses ending in "/": "http://127.0.0.1:PORT/" and "https://127.0.0.1:PORT/".
    std::string adresHttp() const;
    std::string adresHttps() const;
    int portHttp() const { return portHttp_.port(); }
    int portHttps() const { return portHttps_.port(); }

    // The PEM file of the authority that signed the server's certificate (for 127.0.0.1, ::1 and
    // localhost): what a client must be told to trust.
    const std::string& plikCA() const { return certyfikaty_.ca; }

    // Request targets of every finished request, in order, from the access log ("/a/b.txt").
    // A line is written when nginx has sent the response, a moment after the client has it.
    std::vector<std::string> zadania() const;
    // The connection and protocol of one finished request.
    struct Polaczenie {
        long numer = 0;        // nginx's serial number of the connection
        std::string protokol;  // "HTTP/1.1", "HTTP/2.0"
    };
    // Every finished request's connection and protocol, in order (HTTPS is offered with HTTP/2).
    std::vector<Polaczenie> polaczenia() const;
    // Waits until the access log holds at least `n` requests; false after `czas`.
    bool czekajNaZadania(std::size_t n,
                         std::chrono::milliseconds czas = std::chrono::seconds(5)) const;

    // nginx's error log, for a failing test's message.
    std::string bledy() const;

  private:
    bool uruchom();

    FolderTymczasowy tmp_;
    std::string folder_;
    bool zapis_ = false;  // PUT requests write into `folder_`
    std::string origin_;  // for an edge: the origin it stands in front of
    Certyfikaty certyfikaty_;
    GniazdoLokalne portHttp_, portHttps_;        // the guards that hold the ports
    GniazdoLokalne nasluchHttp_, nasluchHttps_;  // nginx's listening sockets
    std::unique_ptr<ProcesPotomny> nginx_;
};

}  // namespace zimbrel::testy
