// A small HTTP/1.1 server inside the test process that answers each path as it is told,
// for faults nginx cannot show: stalls, resets, wrong lengths, changing answers.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shared/deskryptor.h"
#include "tests/wspolne/gniazdo_lokalne.h"

namespace zimbrel::testy {

// One programmed answer.
struct Odpowiedz {
    int status = 200;
    std::string tresc;          // the body bytes sent
    std::int64_t dlugosc = -1;  // the Content-Length announced; -1: the body's own length
    bool bezDlugosci = false;   // no Content-Length: the body ends when the connection closes
    std::int64_t wyslijTylko =
        -1;                // send only this many body bytes, then stall (or reset); -1: all
    bool zerwij = false;   // reset the connection (RST): at once when `wyslijTylko` is -1,
                           // else after those bytes
    int zwlokaMs = 0;      // wait this long before the answer
    int kroplaMs = 0;      // send the body one byte at a time, this long apart; 0: at once
    std::string naglowki;  // further header lines, each ending in CR LF

    // A complete answer of `status` with `tresc`.
    static Odpowiedz zwykla(int status, std::string tresc);
    // The header and `wyslijTylko` bytes of `tresc`, then nothing more until the client goes.
    static Odpowiedz zatrzymana(std::string tresc, std::int64_t wyslijTylko);
    // A reset of the connection instead of an answer.
    static Odpowiedz zerwana();
};

// Listens on a port of 127.0.0.1 that the kernel picked, with one thread for accepting and one per
// connection (keep-alive is honoured). Paths that were not set answer 404. The destructor stops
// every thread, also those stalling.
class SerwerUsterek {
  public:
    SerwerUsterek();
    ~SerwerUsterek();
    SerwerUsterek(const SerwerUsterek&) = delete;
    SerwerUsterek& operator=(const SerwerUsterek&) = delete;

    // True when it listens; otherwise the reason went to stderr.
    bool dziala() const { return nasluch_.dziala(); }
    // "http://127.0.0.1:PORT/".
    std::string adres() const { return nasluch_.adres(); }
    int port() const { return nasluch_.port(); }

    // Answers for the request target `sciezka` ("/a/b.txt"): the n-th request gets the n-th
    // answer, the last one repeats. Replaces earlier answers and restarts the sequence.
    void ustaw(const std::string& sciezka, std::vector<Odpowiedz> kolejne);
    void ustaw(const std::string& sciezka, Odpowiedz odpowiedz);

    // Requests for targets that begin with `przedrostek` get their own answers only `ile` times
    // in all; every later one gets `odpowiedz`: a server that goes away in the middle.
    void potem(const std::string& przedrostek, int ile, Odpowiedz odpowiedz);

    // How many requests for `sciezka` arrived (counted when the request head is read).
    int ile(const std::string& sciezka) const;
    // Every request target so far, in arrival order.
    std::vector<std::string> zadania() const;
    // When each of `zadania()` arrived, in the same order.
    std::vector<std::chrono::steady_clock::time_point> czasyZadan() const;
    // The request heads (request line and headers, CR LF as sent) for `sciezka`, in order.
    std::vector<std::string> naglowki(const std::string& sciezka) const;
    // Connections accepted so far, and the most that were open at one time.
    int polaczenia() const;
    int najwiecejNaRaz() const;

  private:
    struct Sciezka {
        std::vector<Odpowiedz> kolejne;
        std::vector<std::string> naglowki;
    };
    struct Polaczenie;
    struct Potem {
        std::string przedrostek;
        int zostalo;
        Odpowiedz odpowiedz;
    };

    void przyjmuj();
    void obsluz(int gniazdo);
    // Records the request and picks its answer.
    Odpowiedz zapisz(const std::string& sciezka, const std::string& glowa);

    GniazdoLokalne nasluch_;
    Deskryptor stopCzytaj_;  // becomes readable (end of file) once the server stops
    Deskryptor stopPisz_;
    mutable std::mutex zamek_;  // guards sciezki_, zadania_ and the counts
    std::map<std::string, Sciezka> sciezki_;
    std::optional<Potem> potem_;
    std::vector<std::string> zadania_;
    std::vector<std::chrono::steady_clock::time_point> czasy_;
    int polaczenia_ = 0;
    int otwarte_ = 0;
    int najwiecej_ = 0;
    std::thread watek_;
};

}  // namespace zimbrel::testy
