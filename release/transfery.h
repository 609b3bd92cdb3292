// The transport under the network client: a few lanes, each one libcurl multi handle driven by
// its own thread, that own every request from the moment it is handed over until its result is
// delivered. Nothing here waits in slices: a lane's thread sleeps in the multi handle until a
// socket, a timer of libcurl, the next silence deadline or the next delayed request wakes it,
// and a caller is woken by its own result.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "release/przepustowosc.h"
#include "release/siec.h"

namespace zimbrel {

class Transfery {
  public:
    // Starts `torow` lanes (at least 1) for `siec`, which outlives them; together they open at
    // most 10 connections to a host.
    Transfery(const Siec& siec, const UstawieniaSieci& ustawienia, int torow);
    // Stops the lanes; a request still held is dropped without a result.
    ~Transfery();
    Transfery(const Transfery&) = delete;
    Transfery& operator=(const Transfery&) = delete;

    // Hands `z` to the lane with the fewest requests; its result reaches `o` once (see
    // Siec::wyslij).
    void wyslij(Siec::Odbiorca& o, Siec::Zlecenie z);
    // Marks the requests of `o` named in `znaczniki` to be withdrawn if they have not been
    // sent on a connection yet; those come back with `wycofana` set (see Siec::wycofaj).
    void wycofaj(Siec::Odbiorca& o, const std::vector<std::uint64_t>& znaczniki);
    // Drops every request of `o` and returns once no result is on its way to `o`.
    void porzucWszystkie(Siec::Odbiorca& o);
    // Wakes every lane to look at the stop flag of the client.
    void obudz();

  private:
    struct Tor;
    std::unique_ptr<std::mutex[]> zamkiWspolnych_;  // one per kind of data the lanes share
    std::unique_ptr<Przepustowosc> przepustowosc_;  // the rate cap the lanes share, if any
    void* wspolne_ = nullptr;                       // CURLSH: DNS answers and TLS sessions
    std::vector<std::unique_ptr<Tor>> tory_;        // last: their threads end first
};

}  // namespace zimbrel
