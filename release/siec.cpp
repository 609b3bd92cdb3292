#include "release/siec.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "shared/log.h"
#include "shared/zwalniacz.h"

namespace zimbrel {
namespace {

using Zegar = std::chrono::steady_clock;

constexpr long kPolaczenNaHost = 10;
// HTTP/2 requests one connection carries at once, at most. Fewer requests in flight are spread
// evenly over the connections a host may have (see `prowadz`).
constexpr long kStrumieniNaPolaczenie = 100;
// How many idle connections the multi handle keeps for later fetches.
constexpr long kPolaczenWPamieci = 64;
constexpr auto kPlasterOczekiwania = std::chrono::milliseconds(100);
constexpr auto kKrokPauzy = std::chrono::milliseconds(100);
// Slower than this for the whole idle limit counts as no data.
constexpr long kNajmniejBajtowNaSekunde = 1024;
// A body's room is reserved up to this size at its first bytes.
constexpr std::int64_t kNajwiecejZawczasu = std::int64_t{64} << 20;
// Loopback and local names never go through a proxy, also after a redirect.
constexpr const char* kBezPosrednika = "localhost,127.0.0.0/8,::1,.local";

// One part of a parsed URL, empty when it is missing.
std::string czescUrl(CURLU* u, CURLUPart czesc, unsigned int flagi = 0) {
    char* t = nullptr;
    if (curl_url_get(u, czesc, &t, flagi) != CURLUE_OK || !t) return {};
    Uchwyt<char, curl_free> wlasny(t);
    return std::string(t);
}

// Why a waiting fetch gave its transfer up.
enum class Porzucenie { nie, stop, cisza };

// One fetch handed to the transfer thread. Its callbacks and the transfer thread write `tresc`,
// `zaDlugi` and `status` before `gotowe` is set; the fetching thread reads them only after.
// `gotowe`, `kod` and `porzuc` are guarded by the lock of the transfer thread's lists.
struct Transfer {
    CURL* uchwyt = nullptr;
    std::string tresc;
    std::int64_t limit = 0;
    bool zaDlugi = false;
    // Time of the last byte (steady clock ticks); 0 until the request is on its way, so a
    // transfer waiting for a free connection is not silent.
    std::atomic<Zegar::rep> ostatnieDane = 0;
    Porzucenie porzuc = Porzucenie::nie;
    bool gotowe = false;
    CURLcode kod = CURLE_OK;
    std::condition_variable skonczony;
};

void odnotujDane(Transfer& t) {
    t.ostatnieDane.store(Zegar::now().time_since_epoch().count(), std::memory_order_relaxed);
}

// Called when the request is about to be sent on a connection: the silence clock starts.
int przedZadaniem(void* dane, char*, char*, int, int) {
    odnotujDane(*static_cast<Transfer*>(dane));
    return CURL_PREREQFUNC_OK;
}

std::size_t naglowek(char*, std::size_t rozmiar, std::size_t n, void* dane) {
    odnotujDane(*static_cast<Transfer*>(dane));
    return rozmiar * n;
}

// Keeps the body of a 200 answer up to `limit` bytes and abandons the transfer beyond it;
// bodies of other answers are dropped as they come.
std::size_t tresc(char* p, std::size_t rozmiar, std::size_t n, void* dane) {
    auto* t = static_cast<Transfer*>(dane);
    odnotujDane(*t);
    const std::size_t ile = rozmiar * n;
    long status = 0;
    curl_easy_getinfo(t->uchwyt, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) return ile;
    if (t->limit < 0 || ile > static_cast<std::uint64_t>(t->limit) - t->tresc.size()) {
        t->zaDlugi = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // The expected size is known: one allocation, not a doubling string.
    if (t->tresc.empty() && t->limit <= kNajwiecejZawczasu) {
        t->tresc.reserve(static_cast<std::size_t>(t->limit));
    }
    t->tresc.append(p, ile);
    return ile;
}

void zamknijWspolne(CURL*, curl_lock_data d, curl_lock_access, void* zamki);
void otworzWspolne(CURL*, curl_lock_data d, void* zamki);

}  // namespace

// The transport shared by every fetch of one client: one multi handle for the client's whole
// life, driven by one transfer thread. Fetching threads hand their transfers to it and wait.
struct Siec::Wnetrze {
    UstawieniaSieci ustawienia;
    CURLM* multi = nullptr;                          // connections, requests in flight
    CURLSH* wspolne = nullptr;                       // DNS and TLS sessions
    std::mutex zamkiWspolnych[CURL_LOCK_DATA_LAST];  // one per kind of shared data
    std::thread watek;                               // drives `multi`

    std::mutex zamek;                 // guards the lists below and each transfer's shared fields
    std::vector<Transfer*> nowe;      // handed over, not yet added to `multi`
    std::vector<Transfer*> biegnace;  // in `multi`
    bool porzucenia = false;          // some transfer in `biegnace` is to be given up
    bool koniec = false;              // the client is being destroyed
    std::condition_variable praca;    // a transfer handed over, or `koniec`, while none ran

    // The result of one address: a body, or the failure text.
    struct Wynik {
        std::optional<std::string> tresc;
        std::string blad;
    };

    // Creates the multi handle and starts the transfer thread; without them every fetch fails.
    void uruchom();
    // Stops the transfer thread (no fetch may run any more) and frees the handles.
    void zamknij();
    // The transfer thread's loop: adds handed-over transfers, gives up those their fetchers
    // asked to, runs `multi` in slices of at most 0.1 s and wakes each fetcher whose transfer
    // has ended.
    void prowadz();
    // Marks `t` finished with `kod` and wakes its fetcher; under `zamek`, out of `multi`.
    static void zakoncz(Transfer& t, CURLcode kod);

    // One GET of `url` (base address `baza`): the body of a 200 answer of at most `limit` bytes,
    // or the failure text. The transfer runs on the transfer thread, with at most 10
    // connections per host (further requests wait inside libcurl or share an HTTP/2
    // connection); this thread waits in slices of 0.1 s, after each of which it reads the stop
    // flag of `siec` and the time since the last byte.
    Wynik pobierzZ(const std::string& baza, const std::string& url, std::int64_t limit,
                   const Siec& siec);
    // Sets every option of the easy handle `h` for `url`, collecting the answer into `t`; a
    // `lokalny` host is reached directly, whatever proxy the environment names.
    void przygotujUchwyt(CURL* h, const std::string& url, bool lokalny, Transfer& t) const;
    // Hands `t` to the transfer thread.
    void przekaz(Transfer& t);
    // Waits until `t`, handed over, has ended or been given up (after a stop of `siec` or a
    // silence).
    void czekaj(Transfer& t, const Siec& siec);
    // Gives `t`, handed over, up at once and waits until the transfer thread let it go.
    void porzuc(Transfer& t);
    // Checks `url` (base address `baza`) and hands its request to the transfer thread in
    // `stan`; a failure known beforehand is kept there as the result.
    void zacznijZ(const std::string& baza, const std::string& url, std::int64_t limit,
                  const Siec& siec, Zaczete::Stan& stan);
    // The result of the request in `stan`, once it has ended.
    Wynik odbierz(Zaczete::Stan& stan, const Siec& siec);
    // Judges a finished transfer: the body of a 200 answer of at most `t.limit` bytes, else the
    // failure text (a stop gives curl 42, a silence curl 28, a body over the limit
    // "odpowiedź 200").
    static Wynik ocen(const std::string& url, Transfer& t);
};

// A request started ahead: its transfer, the address it went to, and the result when it failed
// before it was sent.
struct Siec::Zaczete::Stan {
    Wnetrze* w = nullptr;
    Uchwyt<CURL, curl_easy_cleanup> uchwyt;
    Transfer t;
    std::string url;
    std::int64_t adres = 0;                // index in `adresy` of the address it went to
    bool wRuchu = false;                   // handed to the transfer thread and not yet waited for
    std::optional<Wnetrze::Wynik> gotowy;  // known without a transfer

    ~Stan() {
        if (wRuchu) w->porzuc(t);
    }
};

namespace {

void zamknijWspolne(CURL*, curl_lock_data d, curl_lock_access, void* zamki) {
    static_cast<std::mutex*>(zamki)[d].lock();
}

void otworzWspolne(CURL*, curl_lock_data d, void* zamki) {
    static_cast<std::mutex*>(zamki)[d].unlock();
}

// The failure text of a transport error `kod` for `url`.
std::string bladCurl(const std::string& url, CURLcode kod) {
    return url + ": curl " + std::to_string(kod);
}

// Checks that `url` (formed from the base address `baza`) is a valid URL that may be fetched:
// https, or plain http to a local host. Gives the failure text, or nothing and sets `lokalny`
// to whether its host is local.
std::optional<std::string> sprawdzAdres(const std::string& baza, const std::string& url,
                                        bool& lokalny) {
    Uchwyt<CURLU, curl_url_cleanup> u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return "zły adres " + baza;
    }
    const std::string schemat = czescUrl(u.get(), CURLUPART_SCHEME);
    lokalny = hostLokalny(czescUrl(u.get(), CURLUPART_HOST));
    if (schemat == "http" && !lokalny) {
        return url + ": zwykłe http tylko do adresów lokalnych";
    }
    return std::nullopt;
}

}  // namespace

void Siec::Wnetrze::uruchom() {
    wspolne = curl_share_init();
    if (wspolne) {
        curl_share_setopt(wspolne, CURLSHOPT_LOCKFUNC, zamknijWspolne);
        curl_share_setopt(wspolne, CURLSHOPT_UNLOCKFUNC, otworzWspolne);
        curl_share_setopt(wspolne, CURLSHOPT_USERDATA, zamkiWspolnych);
        curl_share_setopt(wspolne, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(wspolne, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    multi = curl_multi_init();
    if (!multi) return;
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kPolaczenNaHost);
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kPolaczenWPamieci);
    curl_multi_setopt(multi, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
    curl_multi_setopt(multi, CURLMOPT_MAX_CONCURRENT_STREAMS, kStrumieniNaPolaczenie);
    watek = std::thread([this] { prowadz(); });
}

void Siec::Wnetrze::zamknij() {
    if (watek.joinable()) {
        {
            std::lock_guard l(zamek);
            koniec = true;
        }
        praca.notify_one();
        curl_multi_wakeup(multi);
        watek.join();
    }
    if (multi) curl_multi_cleanup(multi);
    if (wspolne) curl_share_cleanup(wspolne);
}

void Siec::Wnetrze::zakoncz(Transfer& t, CURLcode kod) {
    t.kod = kod;
    t.gotowe = true;
    t.skonczony.notify_one();
}

void Siec::Wnetrze::prowadz() {
    std::unique_lock l(zamek);
    while (!koniec) {
        if (!nowe.empty()) {
            // A connection takes at most its share of the requests in flight over the
            // connections a host may have, so the requests spread evenly: each connection is a
            // TCP flow of its own, and a loss on the link slows one of them, not the download.
            const auto wszystkie = static_cast<long>(biegnace.size() + nowe.size());
            const long naJedno = std::clamp((wszystkie + kPolaczenNaHost - 1) / kPolaczenNaHost, 1L,
                                            kStrumieniNaPolaczenie);
            curl_multi_setopt(multi, CURLMOPT_MAX_CONCURRENT_STREAMS, naJedno);
        }
        for (Transfer* t : nowe) {
            if (t->porzuc != Porzucenie::nie) {
                zakoncz(*t, CURLE_ABORTED_BY_CALLBACK);
            } else if (curl_multi_add_handle(multi, t->uchwyt) != CURLM_OK) {
                zakoncz(*t, CURLE_FAILED_INIT);
            } else {
                biegnace.push_back(t);
            }
        }
        nowe.clear();
        if (porzucenia) {
            porzucenia = false;
            std::erase_if(biegnace, [this](Transfer* t) {
                if (t->porzuc == Porzucenie::nie) return false;
                curl_multi_remove_handle(multi, t->uchwyt);
                zakoncz(*t, CURLE_ABORTED_BY_CALLBACK);
                return true;
            });
        }
        l.unlock();
        int biegnie = 0;
        curl_multi_perform(multi, &biegnie);
        std::vector<std::pair<CURL*, CURLcode>> skonczone;
        int zostalo = 0;
        while (CURLMsg* w = curl_multi_info_read(multi, &zostalo)) {
            if (w->msg == CURLMSG_DONE) skonczone.emplace_back(w->easy_handle, w->data.result);
        }
        for (auto& [h, kod] : skonczone) curl_multi_remove_handle(multi, h);
        l.lock();
        for (const auto& [uchwyt, kod] : skonczone) {
            CURL* h = uchwyt;
            auto jest = std::find_if(biegnace.begin(), biegnace.end(),
                                     [h](Transfer* t) { return t->uchwyt == h; });
            if (jest == biegnace.end()) continue;
            zakoncz(**jest, kod);
            biegnace.erase(jest);
        }
        if (!nowe.empty() || porzucenia || koniec) continue;
        if (biegnace.empty()) {
            // Nothing to drive: sleep until a fetch comes rather than polling.
            praca.wait(l, [this] { return !nowe.empty() || koniec; });
            continue;
        }
        l.unlock();
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(kPlasterOczekiwania.count()), nullptr);
        l.lock();
    }
}

void Siec::Wnetrze::przekaz(Transfer& t) {
    {
        std::lock_guard l(zamek);
        nowe.push_back(&t);
    }
    praca.notify_one();
    curl_multi_wakeup(multi);
}

void Siec::Wnetrze::porzuc(Transfer& t) {
    {
        std::unique_lock l(zamek);
        if (!t.gotowe) {
            t.porzuc = Porzucenie::stop;
            porzucenia = true;
        }
    }
    curl_multi_wakeup(multi);
    std::unique_lock l(zamek);
    t.skonczony.wait(l, [&t] { return t.gotowe; });
}

void Siec::Wnetrze::czekaj(Transfer& t, const Siec& siec) {
    const auto bezDanych = std::chrono::duration_cast<Zegar::duration>(
        std::chrono::seconds(ustawienia.sekundyBezDanych));
    for (;;) {
        {
            std::unique_lock l(zamek);
            if (t.skonczony.wait_for(l, kPlasterOczekiwania, [&t] { return t.gotowe; })) return;
            if (t.porzuc != Porzucenie::nie) continue;
        }
        // Read outside the list lock: the stop flag has its own.
        Porzucenie p = Porzucenie::nie;
        const Zegar::rep ostatnie = t.ostatnieDane.load(std::memory_order_relaxed);
        if (siec.stop()) {
            p = Porzucenie::stop;
        } else if (ostatnie != 0 &&
                   Zegar::now() - Zegar::time_point(Zegar::duration(ostatnie)) > bezDanych) {
            p = Porzucenie::cisza;
        }
        if (p == Porzucenie::nie) continue;
        {
            std::lock_guard l(zamek);
            if (t.gotowe) return;
            t.porzuc = p;
            porzucenia = true;
        }
        curl_multi_wakeup(multi);
    }
}

Siec::Wnetrze::Wynik Siec::Wnetrze::pobierzZ(const std::string& baza, const std::string& url,
                                             std::int64_t limit, const Siec& siec) {
    Zaczete::Stan stan;
    zacznijZ(baza, url, limit, siec, stan);
    return odbierz(stan, siec);  // the handle is out of `multi` again when this returns
}

void Siec::Wnetrze::zacznijZ(const std::string& baza, const std::string& url, std::int64_t limit,
                             const Siec& siec, Zaczete::Stan& stan) {
    stan.w = this;
    stan.url = url;
    bool lokalny = false;
    if (auto blad = sprawdzAdres(baza, url, lokalny)) {
        stan.gotowy = Wynik{std::nullopt, std::move(*blad)};
        return;
    }
    if (siec.stop()) {
        stan.gotowy = Wynik{std::nullopt, bladCurl(url, CURLE_ABORTED_BY_CALLBACK)};
        return;
    }
    stan.uchwyt.reset(multi ? curl_easy_init() : nullptr);
    if (!stan.uchwyt) {
        stan.gotowy = Wynik{std::nullopt, bladCurl(url, CURLE_OUT_OF_MEMORY)};
        return;
    }
    stan.t.uchwyt = stan.uchwyt.get();
    stan.t.limit = limit;
    przygotujUchwyt(stan.uchwyt.get(), url, lokalny, stan.t);
    przekaz(stan.t);
    stan.wRuchu = true;
}

Siec::Wnetrze::Wynik Siec::Wnetrze::odbierz(Zaczete::Stan& stan, const Siec& siec) {
    if (stan.gotowy) return std::move(*stan.gotowy);
    czekaj(stan.t, siec);
    stan.wRuchu = false;
    return ocen(stan.url, stan.t);
}

void Siec::Wnetrze::przygotujUchwyt(CURL* h, const std::string& url, bool lokalny,
                                    Transfer& t) const {
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    if (wspolne) curl_easy_setopt(h, CURLOPT_SHARE, wspolne);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Zimbrel");
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    // HTTP/2 where TLS offers it, many requests sharing one connection; HTTP/1.1 otherwise.
    // A new request first waits for a connection that may multiplex rather than opening one.
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(h, CURLOPT_PIPEWAIT, 1L);
    curl_easy_setopt(h, CURLOPT_NOPROXY, kBezPosrednika);
    if (lokalny) curl_easy_setopt(h, CURLOPT_PROXY, "");  // unqualified names too
    curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ustawienia.plikCA.empty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, ustawienia.plikCA.c_str());
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, ustawienia.sekundyBezDanych);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, ustawienia.sekundyTransferu);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kNajmniejBajtowNaSekunde);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, ustawienia.sekundyBezDanych);
    if (t.limit > 0) {
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.limit));
    }
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, przedZadaniem);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, naglowek);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, tresc);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
}

Siec::Wnetrze::Wynik Siec::Wnetrze::ocen(const std::string& url, Transfer& t) {
    long status = 0;
    curl_easy_getinfo(t.uchwyt, CURLINFO_RESPONSE_CODE, &status);
    if (t.porzuc == Porzucenie::stop)
        return {std::nullopt, bladCurl(url, CURLE_ABORTED_BY_CALLBACK)};
    if (t.porzuc == Porzucenie::cisza)
        return {std::nullopt, bladCurl(url, CURLE_OPERATION_TIMEDOUT)};
    if (t.zaDlugi || t.kod == CURLE_FILESIZE_EXCEEDED) {
        return {std::nullopt, url + ": odpowiedź " + std::to_string(status)};
    }
    if (t.kod != CURLE_OK) return {std::nullopt, bladCurl(url, t.kod)};
    if (status == 200 && t.limit >= 0 && t.tresc.size() <= static_cast<std::uint64_t>(t.limit)) {
        return {std::move(t.tresc), {}};
    }
    return {std::nullopt, url + ": odpowiedź " + std::to_string(status)};
}

bool hostLokalny(std::string host) {
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        std::string adres = host.substr(1, host.size() - 2);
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
    if (host == "localhost" || host.find('.') == std::string::npos) return true;
    constexpr std::string_view kLokalna = ".local";
    return host.size() > kLokalna.size() &&
           host.compare(host.size() - kLokalna.size(), kLokalna.size(), kLokalna) == 0;
}

Siec::Siec(UstawieniaSieci ustawienia) : w_(std::make_unique<Wnetrze>()) {
    static std::once_flag raz;
    std::call_once(raz, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    w_->ustawienia = std::move(ustawienia);
    w_->uruchom();
}

Siec::~Siec() {
    w_->zamknij();
}

std::int64_t Siec::dobry() const {
    std::lock_guard l(zamek_);
    return dobry_;
}

void Siec::ustawDobry(std::int64_t i) {
    std::lock_guard l(zamek_);
    dobry_ = i;
}

void Siec::uszkodzony(std::int64_t i) {
    const auto n = static_cast<std::int64_t>(adresy.size());
    std::lock_guard l(zamek_);
    uszkodzone_.insert(i);
    if (n == 0 || ((dobry_ % n) + n) % n != i) return;
    dobry_ = (i + 1) % n;
    for (std::int64_t j = 1; j < n; ++j) {
        if (!uszkodzone_.contains((i + j) % n)) {
            dobry_ = (i + j) % n;
            return;
        }
    }
}

void Siec::zapomnijUszkodzone() {
    std::lock_guard l(zamek_);
    uszkodzone_.clear();
}

bool Siec::stop() const {
    std::lock_guard l(zamek_);
    return stop_;
}

void Siec::ustawStop(bool s) {
    std::lock_guard l(zamek_);
    stop_ = s;
}

std::optional<std::string> Siec::pobierz(const std::string& sciezka, std::int64_t limit,
                                         std::int64_t przebiegi) {
    std::int64_t skad = 0;
    return pobierz(sciezka, limit, przebiegi, skad);
}

std::optional<std::string> Siec::pobierz(const std::string& sciezka, std::int64_t limit,
                                         std::int64_t przebiegi, std::int64_t& skad) {
    return pobierz(sciezka, limit, przebiegi, skad, Zaczete());
}

namespace {

// The URL of `sciezka` under the base address `baza`.
std::string adresPliku(const std::string& baza, const std::string& sciezka) {
    return baza + (!baza.empty() && baza.back() == '/' ? "" : "/") + sciezka;
}

}  // namespace

Siec::Zaczete::Zaczete() = default;
Siec::Zaczete::~Zaczete() = default;
Siec::Zaczete::Zaczete(Zaczete&&) noexcept = default;
Siec::Zaczete& Siec::Zaczete::operator=(Zaczete&&) noexcept = default;

Siec::Zaczete Siec::zacznij(const std::string& sciezka, std::int64_t limit) {
    Zaczete z;
    if (adresy.empty() || stop()) return z;
    const auto n = static_cast<std::int64_t>(adresy.size());
    const std::int64_t i = ((dobry() % n) + n) % n;
    const std::string& baza = adresy[static_cast<std::size_t>(i)];
    z.s_ = std::make_unique<Zaczete::Stan>();
    z.s_->adres = i;
    w_->zacznijZ(baza, adresPliku(baza, sciezka), limit, *this, *z.s_);
    return z;
}

std::optional<std::string> Siec::pobierz(const std::string& sciezka, std::int64_t limit,
                                         std::int64_t przebiegi, std::int64_t& skad,
                                         Zaczete zaczete) {
    for (std::int64_t p = 0; p < przebiegi; ++p) {
        if (adresy.empty() || stop()) continue;
        const auto n = static_cast<std::int64_t>(adresy.size());
        const bool pierwszyZaczety = p == 0 && zaczete;
        const std::int64_t s = pierwszyZaczety ? zaczete.s_->adres : ((dobry() % n) + n) % n;
        std::string blad;
        for (std::int64_t j = 0; j < n; ++j) {
            if (stop()) continue;
            const std::int64_t i = (s + j) % n;
            const std::string& baza = adresy[static_cast<std::size_t>(i)];
            Wnetrze::Wynik w = pierwszyZaczety && j == 0
                                   ? w_->odbierz(*zaczete.s_, *this)
                                   : w_->pobierzZ(baza, adresPliku(baza, sciezka), limit, *this);
            if (w.tresc) {
                {
                    std::lock_guard l(zamek_);
                    if (!uszkodzone_.contains(i)) dobry_ = i;
                }
                skad = i;
                return std::move(w.tresc);
            }
            blad = std::move(w.blad);
        }
        if (!blad.empty()) loguj(blad);
        if (p + 1 < przebiegi) {
            // 5 x 2^p steps of 0.1 s; the exponent is capped so the count cannot overflow.
            const std::int64_t kroki = std::int64_t{5} << std::min<std::int64_t>(p, 30);
            for (std::int64_t k = 0; k < kroki && !stop(); ++k)
                std::this_thread::sleep_for(kKrokPauzy);
        }
    }
    return std::nullopt;
}

}  // namespace zimbrel
