// The program's only HTTP client: ordered base addresses, passes with pauses, a stop flag.
//
// Transport (libcurl, release/transfery.h): a few lanes, each one multi handle driven by its
// own thread, own every request from the moment it is handed over until its result is
// delivered; over TLS with HTTP/2 requests share multiplexed connections, otherwise (HTTP/1.1)
// each takes a connection and the rest wait inside libcurl for one to come free; at most 10
// connections per host in all. A blocking fetch hands its request over and sleeps until its
// result comes; a stop ends every transfer at once, a pause as soon as the flag is raised.
// Idle connections, DNS answers and TLS sessions are kept for the next fetch. The silence clock
// of a transfer starts when its request is sent, not while it waits for a connection.
// Certificates and host names are verified, TLS 1.2 or later; plain http is refused except to
// loopback and local names (127.0.0.0/8, ::1, localhost, unqualified and .local hosts), which
// are also never reached through a proxy; redirects are followed to https only. No cookies, no
// cache; "User-Agent: Zimbrel".
//
// Failure texts (one log line per failed pass): "URL: odpowiedź STATUS" for an answer that is not
// 200 or a body over `limit` (then STATUS is 200; the transfer is abandoned as soon as the body or
// its announced length exceeds `limit`), "URL: curl CODE" for a transport failure (CURLcode; a
// stop gives 42, a silence of `sekundyBezDanych`, or less than 1 KiB/s for that long, gives
// 28), "URL: zwykłe http tylko do adresów lokalnych", and "zły adres BASE" for a base address
// that does not make a valid URL.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shared/zamek.h"
#include "shared/zatrzymanie.h"

namespace zimbrel {

// Transport settings; the defaults are the program's. Tests may shorten the limits or trust
// their own certificate authority.
struct UstawieniaSieci {
    std::string plikCA;           // certificate authorities to trust; empty: the system's
    long sekundyBezDanych = 20;   // longest wait for further data, or under 1 KiB/s
    long sekundyTransferu = 900;  // longest whole transfer
    // One step of the pauses between passes (5, 10, 20... steps); tests may shorten it.
    std::chrono::milliseconds krokPauzy{100};
    // Lanes of the transport, each a thread; 0: chosen by the cores.
    int torow = 0;
    // The most bytes a second the whole client receives, over every transfer at once; 0: no cap.
    std::int64_t najwyzejNaSekunde = 0;
};

class Transfery;

// True for a host (as in a URL: "127.0.0.1", "[::1]", "name") that plain http may reach:
// 127.0.0.0/8, ::1, localhost, a name without a dot, or a name ending in ".local".
bool hostLokalny(std::string host);

class Siec : public Zatrzymanie {
  public:
    explicit Siec(UstawieniaSieci ustawienia = {});
    ~Siec() override;
    Siec(const Siec&) = delete;
    Siec& operator=(const Siec&) = delete;

    // Server base addresses, most preferred first. Assigned only while no fetch runs.
    std::vector<std::string> adresy;

    // Index in `adresy` of the address that last delivered a body (one not marked by
    // `uszkodzony`).
    std::int64_t dobry() const BEZ(zamek_);
    void ustawDobry(std::int64_t i) BEZ(zamek_);

    // Address `i` delivered damaged data (wrong length, digest or packing): until
    // `zapomnijUszkodzone` it never becomes `dobry` again, and when it is `dobry` now, the next
    // address not so marked (else simply the next one) takes its place.
    void uszkodzony(std::int64_t i) BEZ(zamek_);
    // Forgets every mark of `uszkodzony`; a run calls it at its start.
    void zapomnijUszkodzone() BEZ(zamek_);

    // The stop flag: while set, a transfer in progress is cancelled and every fetch gives nothing.
    bool stop() const override BEZ(zamek_);
    // Raising it also wakes every transfer, fetch and pause, so that they end at once.
    void ustawStop(bool s) BEZ(zamek_);

    // The whole body of `sciezka` under one of the addresses, or nothing. Tries every address
    // from `dobry` on, `przebiegi` times, with pauses of 0.5, 1, 2, 4... seconds between passes;
    // logs the last failure of every failed pass. Only status 200 with at most `limit` bytes
    // counts.
    std::optional<std::string> pobierz(const std::string& sciezka, std::int64_t limit,
                                       std::int64_t przebiegi);
    // As above, and sets `skad` to the index of the address that gave the body. A body from an
    // address marked by `uszkodzony` leaves `dobry` as it is.
    std::optional<std::string> pobierz(const std::string& sciezka, std::int64_t limit,
                                       std::int64_t przebiegi, std::int64_t& skad);

    // One request handed over with `wyslij`.
    struct Zlecenie {
        std::string sciezka;
        std::int64_t limit = 0;
        std::int64_t adres = -1;  // index in `adresy`; -1: the address `dobry` names when sent
        std::chrono::milliseconds zwloka{0};  // sent no earlier than this after `wyslij`
        std::uint64_t znacznik = 0;           // the receiver's own name for it
    };
    // What one request gave: the body of a 200 answer of at most `limit` bytes, or the failure
    // text; `wycofana` when it was withdrawn unsent (then neither).
    struct Odpowiedz {
        std::optional<std::string> tresc;
        std::string blad;
        std::int64_t adres = 0;  // index in `adresy` of the address it went to
        std::uint64_t znacznik = 0;
        bool wycofana = false;
    };
    // Receives the results of requests handed over with `wyslij`.
    class Odbiorca {
      public:
        virtual ~Odbiorca() = default;
        // Called once per request, on a transfer thread holding none of the client's locks;
        // it must not block for long. Requests it withdraws with `wycofaj` before it returns
        // are taken out before the connection this request held may carry another.
        virtual void odebrano(Odpowiedz o) = 0;
    };

    // Hands one request to the transport and returns at once; its result reaches `o` once,
    // unless `porzucWszystkie(o)` comes first. While the stop flag is raised a request ends
    // at once, failed ("curl 42"), without being sent. Logs nothing.
    void wyslij(Odbiorca& o, Zlecenie z);
    // Withdraws the requests of `o` named in `znaczniki` that are not yet on a connection
    // (waiting for one, or for their delay): each comes back to `o` with `wycofana` set. The
    // others go on. Returns at once.
    void wycofaj(Odbiorca& o, const std::vector<std::uint64_t>& znaczniki);
    // Gives up every request of `o` without a result; returns once no result is on its way to
    // `o` any more.
    void porzucWszystkie(Odbiorca& o);
    // The pause after pass `p` (0 for the first): 5 x 2^p steps of `krokPauzy`.
    std::chrono::milliseconds pauza(std::int64_t p) const;
    // Address `i` delivered a body that was accepted: it becomes `dobry`, unless it is marked
    // by `uszkodzony`.
    void dostarczyl(std::int64_t i);
    // True when some address is https, where requests may share a connection (HTTP/2); over
    // plain http each request takes a connection of its own and the rest wait for one.
    bool wspolnePolaczenia() const;

  private:
    // Sleeps for `ile`, or less once the stop flag is raised.
    void spij(std::chrono::milliseconds ile) const BEZ(zamek_);
    // One request to address `i` for `sciezka`, waited for.
    Odpowiedz jedna(std::int64_t i, const std::string& sciezka, std::int64_t limit);

    UstawieniaSieci ustawienia_;
    mutable Zamek zamek_;
    mutable std::condition_variable stopZmiana_;  // the stop flag was raised
    std::int64_t dobry_ STRZEZONE(zamek_) = 0;
    std::set<std::int64_t> uszkodzone_ STRZEZONE(zamek_);  // addresses that damaged data
    bool stop_ STRZEZONE(zamek_) = false;
    std::unique_ptr<Transfery> transfery_;  // last: its threads end first
};

}  // namespace zimbrel
