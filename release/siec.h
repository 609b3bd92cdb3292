// The program's only HTTP client: ordered base addresses, passes with pauses, a stop flag.
//
// Transport (libcurl): one multi handle for the client's whole life, driven by one transfer
// thread; a fetch hands its easy handle to it and waits in slices of at most 0.1 s, after each of
// which it reads the stop flag and the time since the last byte, so a stop ends a transfer within
// 0.2 s. Many fetches from many threads are in flight at once: over TLS with HTTP/2 they share
// multiplexed connections, otherwise (HTTP/1.1) each takes a connection and the rest wait inside
// libcurl for one to come free; at most 10 connections per host either way. Idle connections, DNS
// answers and TLS sessions are kept for the next fetch. The silence clock of a transfer starts
// when its request is sent, not while it waits for a connection. Certificates and host names
// are verified, TLS 1.2 or later; plain http is refused except to loopback and local names
// (127.0.0.0/8, ::1, localhost, unqualified and .local hosts), which are also never reached
// through a proxy; redirects are followed to https only. No cookies, no cache;
// "User-Agent: Zimbrel".
//
// Failure texts (one log line per failed pass): "URL: odpowiedź STATUS" for an answer that is not
// 200 or a body over `limit` (then STATUS is 200; the transfer is abandoned as soon as the body or
// its announced length exceeds `limit`), "URL: curl CODE" for a transport failure (CURLcode; a
// stop gives 42, a silence of `sekundyBezDanych`, or less than 1 KiB/s for that long, gives
// 28), "URL: zwykłe http tylko do adresów lokalnych", and "zły adres BASE" for a base address
// that does not make a valid URL.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shared/zatrzymanie.h"

namespace zimbrel {

// Transport settings; the defaults are the program's. Tests may shorten the limits or trust
// their own certificate authority.
struct UstawieniaSieci {
    std::string plikCA;           // certificate authorities to trust; empty: the system's
    long sekundyBezDanych = 20;   // longest wait for further data, or under 1 KiB/s
    long sekundyTransferu = 900;  // longest whole transfer
};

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
    std::int64_t dobry() const;
    void ustawDobry(std::int64_t i);

    // Address `i` delivered damaged data (wrong length, digest or packing): until
    // `zapomnijUszkodzone` it never becomes `dobry` again, and when it is `dobry` now, the next
    // address not so marked (else simply the next one) takes its place.
    void uszkodzony(std::int64_t i);
    // Forgets every mark of `uszkodzony`; a run calls it at its start.
    void zapomnijUszkodzone();

    // The stop flag: while set, a transfer in progress is cancelled and every fetch gives nothing.
    bool stop() const override;
    void ustawStop(bool s);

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

    // The first request of a fetch, started ahead so that it is on its way while the caller
    // still finishes other work. Empty when nothing was started; destroyed unwaited, it gives
    // its request up.
    class Zaczete {
      public:
        Zaczete();
        ~Zaczete();
        Zaczete(Zaczete&&) noexcept;
        Zaczete& operator=(Zaczete&&) noexcept;
        explicit operator bool() const { return s_ != nullptr; }

      private:
        friend class Siec;
        struct Stan;
        std::unique_ptr<Stan> s_;
    };
    // Sends the first request of `sciezka` with `limit`, to the address `dobry` names now;
    // nothing while there is no address or the stop flag is raised.
    Zaczete zacznij(const std::string& sciezka, std::int64_t limit);
    // As above, with `zaczete` (from `zacznij` for the same `sciezka` and `limit`), when not
    // empty, as the first try of the first pass: the pass starts at the address it went to.
    std::optional<std::string> pobierz(const std::string& sciezka, std::int64_t limit,
                                       std::int64_t przebiegi, std::int64_t& skad, Zaczete zaczete);

  private:
    struct Wnetrze;
    std::unique_ptr<Wnetrze> w_;
    mutable std::mutex zamek_;
    std::int64_t dobry_ = 0;
    std::set<std::int64_t> uszkodzone_;  // addresses that damaged data in this run
    bool stop_ = false;
};

}  // namespace zimbrel
