/*
 * Fetches content from a list of servers and remembers which one to ask first. Requests go to the
 * transfer object made in the constructor; the blocking `pobierz` sends one at a time, waits for
 * its answer and tries the next address on failure, with a growing pause between rounds. The
 * preferred index, the set of damaged servers and the stop flag are shared under one lock.
 */
#include "release/siec.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "release/transfery.h"
#include "shared/log.h"
#include "shared/watki.h"

namespace zimbrel {
namespace {

// Lanes of the transport: one thread receives and decrypts for every two cores, up to two lanes
// (more were measured no faster; one alone holds a first installation over HTTPS back by half).
int torowNaRdzenie(int zadane) {
    // A positive setting wins. Otherwise up to 3 cores give one lane and 4 or more give two.
    if (zadane > 0) return zadane;
    return static_cast<int>(std::clamp<std::size_t>(rdzenie() / 2, 1, 2));
}

// Waits for the one result of a request.
class JednaOdpowiedz : public Siec::Odbiorca {
  public:
    void odebrano(Siec::Odpowiedz o) override BEZ(zamek_) {
        // Woken under the lock: the waiter may end, and with it this object, once it has it.
        Trzymaj l(zamek_);
        wynik_ = std::move(o);
        jest_.notify_one();
    }
    Siec::Odpowiedz czekaj() BEZ(zamek_) {
        Trzymaj l(zamek_);
        while (!wynik_) l.czekaj(jest_);
        // The answer is moved out, so each object serves a single request and a single wait.
        return std::move(*wynik_);
    }

  private:
    Zamek zamek_;
    std::condition_variable jest_;
    std::optional<Siec::Odpowiedz> wynik_ STRZEZONE(zamek_);
};

}  // namespace

bool hostLokalny(std::string host) {
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        std::string adres = host.substr(1, host.size() - 2);
        // Cuts off a zone, which inet_pton does not take: `fe80::1%eth0` becomes `fe80::1`.
        // Without a percent sign the whole text stays.
        adres = adres.substr(0, adres.find('%'));
        in6_addr a6{};
        if (::inet_pton(AF_INET6, adres.c_str(), &a6) != 1) return false;
        if (IN6_IS_ADDR_LOOPBACK(&a6)) return true;
        return IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127;
    }
    in_addr a4{};
    if (::inet_pton(AF_INET, host.c_str(), &a4) == 1) {
        return (ntohl(a4.s_addr) >> 24) == 127;
    }
    if (host.empty()) return false;
    // A name without a dot counts as local, and so does one that ends in ".local"; the size check
    // below refuses a bare ".local".
    if (host == "localhost" || host.find('.') == std::string::npos) return true;
    constexpr std::string_view kLokalna = ".local";
    return host.size() > kLokalna.size() &&
           host.compare(host.size() - kLokalna.size(), kLokalna.size(), kLokalna) == 0;
}

Siec::Siec(UstawieniaSieci ustawienia) : ustawienia_(std::move(ustawienia)) {
    static std::once_flag raz;
    // The global set-up of curl runs once per process, before the first transfers are made.
    std::call_once(raz, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    transfery_ = std::make_unique<Transfery>(*this, ustawienia_, torowNaRdzenie(ustawienia_.torow));
}

Siec::~Siec() = default;

std::int64_t Siec::dobry() const {
    Trzymaj t(zamek_);
    return dobry_;
}

void Siec::ustawDobry(std::int64_t i) {
    Trzymaj t(zamek_);
    dobry_ = i;
}

bool Siec::wspolnePolaczenia() const {
    return std::any_of(adresy.begin(), adresy.end(), [](const std::string& a) {
        std::string schemat = a.substr(0, 6);
        for (char& c : schemat) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return schemat == "https:";
    });
}

void Siec::dostarczyl(std::int64_t i) {
    Trzymaj t(zamek_);
    // A server marked as damaged may still deliver, but that does not make it the preferred one.
    if (!uszkodzone_.contains(i)) dobry_ = i;
}

void Siec::uszkodzony(std::int64_t i) {
    const auto n = static_cast<std::int64_t>(adresy.size());
    Trzymaj t(zamek_);
    uszkodzone_.insert(i);
    // Only damage at the preferred server moves the preference. The double modulo brings a
    // negative index into range: -1 of 3 servers gives 2.
    if (n == 0 || ((dobry_ % n) + n) % n != i) return;
    // The next server is the fallback when all are marked. With 3 servers, 1 newly marked and 2
    // marked before, the loop settles on 0.
    dobry_ = (i + 1) % n;
    for (std::int64_t j = 1; j < n; ++j) {
        if (!uszkodzone_.contains((i + j) % n)) {
            dobry_ = (i + j) % n;
            return;
        }
    }
}

void Siec::zapomnijUszkodzone() {
    Trzymaj t(zamek_);
    uszkodzone_.clear();
}

bool Siec::stop() const {
    Trzymaj t(zamek_);
    return stop_;
}

void Siec::ustawStop(bool s) {
    {
        Trzymaj t(zamek_);
        stop_ = s;
    }
    // The lock is already released here, so whoever is woken can take it to read the flag.
    if (!s) return;
    stopZmiana_.notify_all();
    transfery_->obudz();
}

void Siec::wyslij(Odbiorca& o, Zlecenie z) {
    transfery_->wyslij(o, std::move(z));
}

void Siec::wycofaj(Odbiorca& o, const std::vector<std::uint64_t>& znaczniki) {
    transfery_->wycofaj(o, znaczniki);
}

void Siec::porzucWszystkie(Odbiorca& o) {
    transfery_->porzucWszystkie(o);
}

// The pause doubles each round: 5, 10 and 20 steps for `p` of 0, 1 and 2.
std::chrono::milliseconds Siec::pauza(std::int64_t p) const {
    // The exponent is capped so the count cannot overflow.
    return (std::int64_t{5} << std::min<std::int64_t>(p, 30)) * ustawienia_.krokPauzy;
}

void Siec::spij(std::chrono::milliseconds ile) const {
    // A fixed end time keeps an early wake-up from lengthening the sleep.
    const auto koniec = std::chrono::steady_clock::now() + ile;
    Trzymaj t(zamek_);
    while (!stop_ && t.czekajDo(stopZmiana_, koniec)) {
    }
}

Siec::Odpowiedz Siec::jedna(std::int64_t i, const std::string& sciezka, std::int64_t limit) {
    // The receiver lives on this stack, so the method must not return before the answer has
    // arrived.
    JednaOdpowiedz o;
    transfery_->wyslij(o, Zlecenie{sciezka, limit, i});
    return o.czekaj();
}

std::optional<std::string> Siec::pobierz(const std::string& sciezka, std::int64_t limit,
                                         std::int64_t przebiegi) {
    std::int64_t skad = 0;
    return pobierz(sciezka, limit, przebiegi, skad);
}

std::optional<std::string> Siec::pobierz(const std::string& sciezka, std::int64_t limit,
                                         std::int64_t przebiegi, std::int64_t& skad) {
    for (std::int64_t p = 0; p < przebiegi; ++p) {
        // With no address, or once stopped, the remaining rounds run out without a request or a
        // pause.
        if (adresy.empty() || stop()) continue;
        const auto n = static_cast<std::int64_t>(adresy.size());
        const std::int64_t s = ((dobry() % n) + n) % n;
        std::string blad;
        for (std::int64_t j = 0; j < n; ++j) {
            if (stop()) continue;
            // Each round asks every server at most once, starting at the preferred one: from 2 of
            // 3 the order is 2, 0, 1.
            const std::int64_t i = (s + j) % n;
            Odpowiedz w = jedna(i, sciezka, limit);
            if (w.tresc) {
                dostarczyl(i);
                skad = i;
                return std::move(w.tresc);
            }
            blad = std::move(w.blad);
        }
        // Each failure replaces the one before, so a round logs only its last error.
        if (!blad.empty()) loguj(blad);
        if (p + 1 < przebiegi) spij(pauza(p));
    }
    return std::nullopt;
}

}  // namespace zimbrel
