/*
 * Runs a scripted HTTP server on threads of the test process. The accepting thread in przyjmuj()
 * starts one thread per connection, where obsluz() reads a request head, lets zapisz() record it
 * and choose the answer, and then sends that answer with its programmed faults. Scripts and
 * counters are shared with the test's thread under zamek_, which is not held during network waits
 * or sends. Those waits also watch the read end of a pipe; the destructor closes the write end,
 * which wakes them all and lets the threads be joined.
 */
#include "tests/serwery/serwer_usterek.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iostream>
#include <list>

namespace zimbrel::testy {
namespace {

// Waits until `fd` is ready for `zdarzenia` or the stop descriptor turns readable.
// True when `fd` is ready; false when the server stops or `ms` passed (-1: no limit).
bool czekaj(int fd, short zdarzenia, int stop, int ms = -1) {
    pollfd p[2] = {{fd, zdarzenia, 0}, {stop, POLLIN, 0}};
    for (;;) {
        int n = ::poll(p, 2, ms);
        // A signal restarts the wait with the full `ms`, so a limited wait can last longer than
        // asked.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // Any event counts, not just POLLIN: closing the write end of the pipe may be reported as
        // POLLHUP alone. Stop is tested first, so it wins when `fd` is ready as well.
        if (p[1].revents) return false;
        return true;
    }
}

// Sends all of `dane`; false when the peer went or the server stops.
bool wyslij(int fd, std::string_view dane, int stop) {
    while (!dane.empty()) {
        // MSG_NOSIGNAL makes a vanished peer an error return; without it SIGPIPE could end the
        // whole test process.
        ssize_t n = ::send(fd, dane.data(), dane.size(), MSG_NOSIGNAL);
        if (n > 0) {
            dane.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!czekaj(fd, POLLOUT, stop)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Sleeps `ms` milliseconds unless the server stops first; false when it stops.
bool spij(int ms, int stop) {
    pollfd p = {stop, POLLIN, 0};
    // poll returns 0 only when the full time has passed with no event on the stop descriptor.
    return ::poll(&p, 1, ms) == 0;
}

// Sends `dane` one byte every `ms` milliseconds; false when the peer went or the server stops.
bool wyslijKroplami(int fd, std::string_view dane, int ms, int stop) {
    for (char c : dane) {
        // The pause comes before each byte, the first included: 3 bytes at 100 ms take at least
        // 300 ms.
        if (!spij(ms, stop) || !wyslij(fd, std::string_view(&c, 1), stop)) return false;
    }
    return true;
}

const char* opisStatusu(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// Closes with a TCP reset instead of an orderly end.
void zerwijPolaczenie(int fd) {
    // Linger switched on with a time of 0 makes the later close() drop unsent data and send RST.
    // Nothing happens to the connection here; the reset goes out when the connection's thread
    // closes the socket after obsluz() returns.
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

}  // namespace

Odpowiedz Odpowiedz::zwykla(int status, std::string tresc) {
    Odpowiedz o;
    o.status = status;
    o.tresc = std::move(tresc);
    return o;
}

Odpowiedz Odpowiedz::zatrzymana(std::string tresc, std::int64_t wyslijTylko) {
    Odpowiedz o;
    o.tresc = std::move(tresc);
    o.wyslijTylko = wyslijTylko;
    return o;
}

Odpowiedz Odpowiedz::zerwana() {
    Odpowiedz o;
    o.zerwij = true;
    return o;
}

SerwerUsterek::SerwerUsterek() {
    int rura[2];
    if (::pipe2(rura, O_CLOEXEC) != 0) {
        std::cerr << "SerwerUsterek: pipe failed\n";
        return;
    }
    stopCzytaj_ = Deskryptor(rura[0]);
    stopPisz_ = Deskryptor(rura[1]);
    nasluch_ = GniazdoLokalne::nasluchujace();
    if (!nasluch_.dziala()) {
        std::cerr << "SerwerUsterek: could not listen on 127.0.0.1\n";
        return;
    }
    // Started last, since the thread uses the pipe and the listening socket at once. After an
    // early return above there is no thread, which is why the destructor asks joinable().
    watek_ = std::thread([this] { przyjmuj(); });
}

SerwerUsterek::~SerwerUsterek() {
    stopPisz_.zamknij();  // every wait on the stop descriptor ends
    if (watek_.joinable()) watek_.join();
}

void SerwerUsterek::ustaw(const std::string& sciezka, std::vector<Odpowiedz> kolejne) {
    std::lock_guard l(zamek_);
    Sciezka& s = sciezki_[sciezka];
    s.kolejne = std::move(kolejne);
    // The number of stored heads is also the position in the sequence, so clearing them makes the
    // next request get the first answer. zadania_ is left alone, and ile() goes on counting
    // earlier requests.
    s.naglowki.clear();
}

void SerwerUsterek::ustaw(const std::string& sciezka, Odpowiedz odpowiedz) {
    // Takes no lock itself: the overload it calls locks zamek_, and a std::mutex must not be
    // locked twice by one thread.
    ustaw(sciezka, std::vector<Odpowiedz>{std::move(odpowiedz)});
}

void SerwerUsterek::potem(const std::string& przedrostek, int ile, Odpowiedz odpowiedz) {
    std::lock_guard l(zamek_);
    potem_ = Potem{przedrostek, ile, std::move(odpowiedz)};
}

int SerwerUsterek::ile(const std::string& sciezka) const {
    std::lock_guard l(zamek_);
    return static_cast<int>(std::count(zadania_.begin(), zadania_.end(), sciezka));
}

std::vector<std::string> SerwerUsterek::zadania() const {
    std::lock_guard l(zamek_);
    return zadania_;
}

std::vector<std::string> SerwerUsterek::naglowki(const std::string& sciezka) const {
    std::lock_guard l(zamek_);
    auto i = sciezki_.find(sciezka);
    return i == sciezki_.end() ? std::vector<std::string>{} : i->second.naglowki;
}

std::vector<std::chrono::steady_clock::time_point> SerwerUsterek::czasyZadan() const {
    std::lock_guard l(zamek_);
    return czasy_;
}

int SerwerUsterek::polaczenia() const {
    std::lock_guard l(zamek_);
    return polaczenia_;
}

int SerwerUsterek::najwiecejNaRaz() const {
    std::lock_guard l(zamek_);
    return najwiecej_;
}

Odpowiedz SerwerUsterek::zapisz(const std::string& sciezka, const std::string& glowa) {
    std::lock_guard l(zamek_);
    zadania_.push_back(sciezka);
    czasy_.push_back(std::chrono::steady_clock::now());
    Sciezka& s = sciezki_[sciezka];
    s.naglowki.push_back(glowa);
    // The prefix is tested before the counter is touched, so other targets do not use it up. With
    // ile = 2, the counter reads 2, then 1, and those requests get their own answers; the third
    // reads 0 and gets the replacement.
    if (potem_ && sciezka.starts_with(potem_->przedrostek) && potem_->zostalo-- <= 0) {
        return potem_->odpowiedz;
    }
    if (s.kolejne.empty()) return Odpowiedz::zwykla(404, "nie ma\n");
    // The current head is already stored, so the size is this request's number, from 1. With two
    // answers, request 1 gives min(1, 2) - 1 = 0, and request 3 gives min(3, 2) - 1 = 1, the last
    // answer again.
    std::size_t n = std::min(s.naglowki.size(), s.kolejne.size()) - 1;
    return s.kolejne[n];
}

void SerwerUsterek::przyjmuj() {
    struct Watek {
        std::thread t;
        std::shared_ptr<std::atomic<bool>> skonczony;
    };
    std::list<Watek> watki;
    while (czekaj(nasluch_.fd(), POLLIN, stopCzytaj_.fd())) {
        // Non-blocking, so that recv and send return EAGAIN and the waiting is left to czekaj(),
        // which also notices a stop.
        int g = ::accept4(nasluch_.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (g >= 0) {
            int jeden = 1;  // header and body go out as written, without waiting for an ACK
            ::setsockopt(g, IPPROTO_TCP, TCP_NODELAY, &jeden, sizeof jeden);
            {
                std::lock_guard l(zamek_);
                ++polaczenia_;
                // Counted before the thread exists, so its decrement cannot come first.
                najwiecej_ = std::max(najwiecej_, ++otwarte_);
            }
            auto skonczony = std::make_shared<std::atomic<bool>>(false);
            watki.push_back({std::thread([this, g, skonczony] {
                                 obsluz(g);
                                 ::close(g);
                                 {
                                     std::lock_guard l(zamek_);
                                     --otwarte_;
                                 }
                                 *skonczony = true;
                             }),
                             skonczony});
        }
        // Joins the threads that have finished, each time the loop wakes for a connection. The
        // flag is the last thing a thread sets, so join() hardly waits.
        for (auto i = watki.begin(); i != watki.end();) {
            if (*i->skonczony) {
                i->t.join();
                i = watki.erase(i);
            } else {
                ++i;
            }
        }
    }
    for (auto& w : watki) w.t.join();
}

void SerwerUsterek::obsluz(int g) {
    std::string bufor;
    for (;;) {
        // Read one request head.
        std::size_t koniec;
        while ((koniec = bufor.find("\r\n\r\n")) == std::string::npos) {
            if (!czekaj(g, POLLIN, stopCzytaj_.fd())) return;
            char kawal[4096];
            ssize_t n = ::recv(g, kawal, sizeof kawal, 0);
            if (n == 0) return;
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
                return;
            }
            bufor.append(kawal, static_cast<std::size_t>(n));
            if (bufor.size() > 65536) return;
        }
        std::string glowa = bufor.substr(0, koniec + 4);
        // Bytes after the blank line stay in the buffer as the start of the next request, which
        // may then need no recv.
        bufor.erase(0, koniec + 4);
        std::size_t a = glowa.find(' ');
        std::size_t b = a == std::string::npos ? a : glowa.find(' ', a + 1);
        if (b == std::string::npos) return;
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so this takes 2 characters from 4:
        // "/a".
        const std::string sciezka = glowa.substr(a + 1, b - a - 1);
        std::string male = glowa;
        std::transform(male.begin(), male.end(), male.begin(), ::tolower);
        const bool zamknij = male.find("\r\nconnection: close") != std::string::npos;

        Odpowiedz o = zapisz(sciezka, glowa);
        if (o.zwlokaMs > 0 && !spij(o.zwlokaMs, stopCzytaj_.fd())) return;
        if (o.zerwij && o.wyslijTylko < 0) {
            zerwijPolaczenie(g);
            return;
        }
        std::string naglowek =
            "HTTP/1.1 " + std::to_string(o.status) + " " + opisStatusu(o.status) + "\r\n";
        if (!o.bezDlugosci) {
            std::int64_t d = o.dlugosc >= 0 ? o.dlugosc : static_cast<std::int64_t>(o.tresc.size());
            naglowek += "Content-Length: " + std::to_string(d) + "\r\n";
        }
        // In these cases the client cannot rely on the announced length to find the end of the
        // body, or asked for a close itself, so the connection is not reused.
        const bool ostatnia = zamknij || o.bezDlugosci || o.dlugosc >= 0 || o.wyslijTylko >= 0;
        if (ostatnia) naglowek += "Connection: close\r\n";
        naglowek += o.naglowki + "Content-Type: application/octet-stream\r\n\r\n";
        std::string_view tresc = o.tresc;
        if (o.wyslijTylko >= 0) {
            // substr cuts at the end of the body, so a limit above its size sends it all and still
            // stalls or resets afterwards.
            tresc = tresc.substr(0, static_cast<std::size_t>(o.wyslijTylko));
        }
        if (!wyslij(g, naglowek, stopCzytaj_.fd())) return;
        if (o.kroplaMs > 0 ? !wyslijKroplami(g, tresc, o.kroplaMs, stopCzytaj_.fd())
                           : !wyslij(g, tresc, stopCzytaj_.fd())) {
            return;
        }
        if (o.wyslijTylko >= 0) {
            if (o.zerwij) {
                zerwijPolaczenie(g);
                return;
            }
            // Stall: read and drop whatever comes until the client goes or the server stops.
            char kawal[4096];
            while (czekaj(g, POLLIN, stopCzytaj_.fd())) {
                ssize_t n = ::recv(g, kawal, sizeof kawal, 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
            }
            return;
        }
        if (ostatnia) {
            ::shutdown(g, SHUT_WR);
            return;
        }
    }
}

}  // namespace zimbrel::testy
