/*
 * Runs a real nginx for a test and reads back what it served. Each constructor settles the served
 * folder and the mode, then calls `uruchom`, which makes certificates, reserves two ports, writes
 * a configuration and starts the child on sockets that are already listening. If any step fails,
 * `zatrzymaj` clears the process handle, and that handle is what `dziala` reports. Afterwards the
 * test and nginx share only files: requests and connections are learned by reading the logs in the
 * temporary folder, so they can still be read after nginx has stopped.
 */
#include "tests/serwery/serwer_nginx.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>

#include "tests/wspolne/pliki.h"

namespace zimbrel::testy {
namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

// Quotes a path for the configuration, so that one with a space or a semicolon stays a single
// parameter.
std::string cytat(const std::string& s) {
    return "\"" + s + "\"";
}

// nginx in the foreground as a master with one worker: a single nginx process cannot take over
// listening sockets (nginx 1.22 crashes at its start when it does). As root the worker stays
// root, so that it reads the test's private folders.
std::string konfiguracja(const std::string& prefiks, const std::string& folder,
                         const Certyfikaty& c, int portHttp, int portHttps, bool zapis,
                         const std::string& origin) {
    // An edge keeps what the origin lets it keep, in a cache of its own.
    const std::string brzeg = origin.empty()
                                  ? std::string()
                                  : "    location / {\n"
                                    "      proxy_pass " +
                                        origin +
                                        ";\n"
                                        "      proxy_cache brzeg;\n"
                                        "      proxy_http_version 1.1;\n"
                                        "      add_header X-Brzeg $upstream_cache_status;\n"
                                        "    }\n";
    // All paths nginx writes to lie under `prefiks`, so it needs no rights to the system's folders
    // and several servers can run side by side. The two log formats are a contract with `zadania`
    // and `polaczenia`, which parse them: one holds just the request target, the other a number, a
    // space and the protocol. An edge gets the cache zone and the proxy location in place of the
    // origin's rules, and the zone's name must be the same in both.
    std::ostringstream k;
    k << "daemon off;\n"
      << (::geteuid() == 0 ? "user root;\n" : "") << "worker_processes 1;\n"
      << "pid " << cytat(prefiks + "/nginx.pid") << ";\n"
      << "lock_file " << cytat(prefiks + "/nginx.lock") << ";\n"
      << "error_log " << cytat(prefiks + "/error.log") << " info;\n"
      << "events { worker_connections 512; }\n"
      << "http {\n"
      << "  default_type application/octet-stream;\n"
      << "  log_format zadania '$request_uri';\n"
      << "  access_log " << cytat(prefiks + "/access.log") << " zadania;\n"
      << "  log_format polaczenia '$connection $server_protocol';\n"
      << "  access_log " << cytat(prefiks + "/polaczenia.log") << " polaczenia;\n"
      << "  client_body_temp_path " << cytat(prefiks + "/tmp/body") << ";\n"
      << "  proxy_temp_path " << cytat(prefiks + "/tmp/proxy") << ";\n"
      << "  fastcgi_temp_path " << cytat(prefiks + "/tmp/fastcgi") << ";\n"
      << "  uwsgi_temp_path " << cytat(prefiks + "/tmp/uwsgi") << ";\n"
      << "  scgi_temp_path " << cytat(prefiks + "/tmp/scgi") << ";\n"
      << "  sendfile on;\n"
      << (origin.empty() ? std::string()
                         : "  proxy_cache_path " + cytat(prefiks + "/brzeg") +
                               " keys_zone=brzeg:4m max_size=1g;\n")
      << "  keepalive_timeout 30s;\n"
      << "  server {\n"
      << "    listen 127.0.0.1:" << portHttp << ";\n"
      << "    listen 127.0.0.1:" << portHttps << " ssl http2;\n"
      << "    server_name localhost 127.0.0.1;\n"
      << "    root " << cytat(folder) << ";\n"
      << "    ssl_certificate " << cytat(c.certyfikat) << ";\n"
      << "    ssl_certificate_key " << cytat(c.klucz) << ";\n"
      << "    ssl_protocols TLSv1.2 TLSv1.3;\n"
      << "    location /wolno/ { limit_rate 64k; }\n"
      << (origin.empty()
              ? "    include " + cytat(std::string(ZIMBREL_ZRODLA) + "/tools/wydaj/origin.conf") +
                    ";\n"
              : brzeg)
      << (zapis ? "    include " +
                      cytat(std::string(ZIMBREL_ZRODLA) + "/tools/wydaj/origin-wysylanie.conf") +
                      ";\n"
                : std::string())
      << "  }\n"
      << "}\n";
    return k.str();
}

}  // namespace

// The folder is made absolute because nginx resolves a relative root against its own prefix and
// not against the test's working directory.
SerwerNginx::SerwerNginx(const std::string& folder, bool zapis)
    : folder_(std::filesystem::absolute(folder).string()), zapis_(zapis) {
    if (!uruchom()) zatrzymaj();
}

// `folder_` is built from `tmp_`, so `tmp_` must stay declared before it in the class. An edge
// hands every request to the origin, so files put in this folder are not what it serves.
SerwerNginx::SerwerNginx(Brzeg brzeg) : folder_(tmp_ / "www"), origin_(std::move(brzeg.adres)) {
    std::error_code e;
    std::filesystem::create_directories(folder_, e);
    if (!uruchom()) zatrzymaj();
}

SerwerNginx::SerwerNginx() : folder_(tmp_ / "www") {
    std::error_code e;
    std::filesystem::create_directories(folder_, e);
    if (!uruchom()) zatrzymaj();
}

SerwerNginx::~SerwerNginx() {
    zatrzymaj();
}

bool SerwerNginx::uruchom() {
    const std::string prefiks = tmp_.sciezka();
    // With an empty prefix the paths below would turn into "/tmp", "/conf" and "/logs" at the root
    // of the file system.
    if (prefiks.empty()) {
        std::cerr << "SerwerNginx: no temporary folder\n";
        return false;
    }
    std::error_code e;
    // nginx creates the last level of its temporary paths itself but not their parent, so "tmp"
    // must exist before it starts. Errors are not looked at here; they surface when nginx fails to
    // start.
    std::filesystem::create_directories(prefiks + "/tmp", e);
    std::filesystem::create_directories(prefiks + "/conf", e);
    std::filesystem::create_directories(prefiks + "/logs", e);
    if (!zrobCertyfikaty(prefiks, certyfikaty_)) {
        std::cerr << "SerwerNginx: could not make the certificates\n";
        return false;
    }
    // Each port gets two sockets: a guard that keeps the number reserved for the object's
    // lifetime, and a listening one on the same port for nginx. They are separate so that
    // `zatrzymaj` can close the second and still keep the number.
    portHttp_ = GniazdoLokalne::straznik();
    portHttps_ = GniazdoLokalne::straznik();
    nasluchHttp_ = portHttp_.nasluchNaTymPorcie();
    nasluchHttps_ = portHttps_.nasluchNaTymPorcie();
    if (!nasluchHttp_.dziala() || !nasluchHttps_.dziala()) {
        std::cerr << "SerwerNginx: could not listen on 127.0.0.1\n";
        return false;
    }
    const std::string plikKonfiguracji = prefiks + "/conf/nginx.conf";
    const std::string bledy = prefiks + "/error.log";
    const std::string plikPid = prefiks + "/nginx.pid";
    // Written only now because the configuration names the ports, and these are not known until
    // the guards exist.
    zapiszPlik(plikKonfiguracji, konfiguracja(prefiks, folder_, certyfikaty_, portHttp(),
                                              portHttps(), zapis_, origin_));

    Uruchomienie u;
    // The error log is given here as well as in the configuration, so that messages from before
    // the configuration is read also land in it.
    u.argumenty = {kNginx, "-p", prefiks + "/", "-c", plikKonfiguracji, "-e", bledy};
    // The numbers are those the sockets have in the child: the descriptors in `przekazane` are
    // placed from 3 upwards, so two of them become 3 and 4. Passing another socket means adding
    // its number here.
    u.srodowisko = std::vector<std::string>{"NGINX=3;4;"};  // the listening sockets it takes over
    u.przekazane = {nasluchHttp_.fd(), nasluchHttps_.fd()};
    u.bledy = prefiks + "/stderr.log";
    u.sygnalOsierocenia = SIGTERM;  // the master then stops its worker too
    u.wlasnaGrupa = true;
    nginx_ = std::make_unique<ProcesPotomny>(u);
    if (!nginx_->uruchomiony()) return false;

    // Ready once the pid file is written: the configuration was read and the sockets taken
    // over. Connections made before its worker runs wait in the sockets' queues.
    for (int i = 0; i < 1000; ++i) {
        // Checked before the pid file, so that an nginx that rejects its configuration is reported
        // at once with its logs, without waiting out the 1000 rounds of 10 ms.
        if (!nginx_->dziala()) {
            std::cerr << "SerwerNginx: nginx ended at start (status "
                      << nginx_->status().value_or(-1) << "):\n"
                      << czytajPlik(bledy) << czytajPlik(prefiks + "/stderr.log");
            return false;
        }
        // Tests the content and not mere existence, because the file is created a moment before
        // the number is written into it.
        if (!czytajPlik(plikPid).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::cerr << "SerwerNginx: nginx did not start in 10 s:\n" << czytajPlik(bledy);
    return false;
}

// May be called repeatedly: after a failed start, by a test, and again by the destructor. Closing
// the listening sockets matters as much as ending nginx, because while the test process holds them
// open the kernel goes on queuing connections and clients would hang instead of being refused. The
// guards are left alone.
void SerwerNginx::zatrzymaj() {
    if (nginx_) nginx_->zatrzymaj(SIGTERM, std::chrono::seconds(3));
    nginx_.reset();
    nasluchHttp_.zamknij();
    nasluchHttps_.zamknij();
}

bool SerwerNginx::dodajPlik(const std::string& sciezka, std::string_view tresc) const {
    // `sciezka` has to be relative: joining an absolute path would discard `folder_` and write
    // outside the served folder.
    return polozPlik((std::filesystem::path(folder_) / sciezka).string(), tresc);
}

std::string SerwerNginx::adresHttp() const {
    return "http://127.0.0.1:" + std::to_string(portHttp()) + "/";
}

std::string SerwerNginx::adresHttps() const {
    return "https://127.0.0.1:" + std::to_string(portHttps()) + "/";
}

std::vector<std::string> SerwerNginx::zadania() const {
    std::vector<std::string> wynik;
    std::istringstream we(czytajPlik(tmp_ / "access.log"));
    for (std::string linia; std::getline(we, linia);) wynik.push_back(linia);
    return wynik;
}

std::vector<SerwerNginx::Polaczenie> SerwerNginx::polaczenia() const {
    std::vector<Polaczenie> wynik;
    std::istringstream we(czytajPlik(tmp_ / "polaczenia.log"));
    // A line such as "12 HTTP/2.0" gives numer 12 and protokol "HTTP/2.0". Reading stops at the
    // first line that does not fit this form.
    for (Polaczenie p; we >> p.numer >> p.protokol;) wynik.push_back(p);
    return wynik;
}

// `n` counts from the server's start and not from this call: after 3 requests, waiting for 2 more
// means passing 5. The log is read before the clock is checked, so n = 0 succeeds at once and even
// a zero `czas` gets one look.
bool SerwerNginx::czekajNaZadania(std::size_t n, std::chrono::milliseconds czas) const {
    const auto koniec = std::chrono::steady_clock::now() + czas;
    while (zadania().size() < n) {
        if (std::chrono::steady_clock::now() > koniec) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string SerwerNginx::bledy() const {
    return czytajPlik(tmp_ / "error.log");
}

}  // namespace zimbrel::testy
