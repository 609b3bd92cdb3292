#include "release/siec.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <map>
#include <thread>

#include "shared/log.h"
#include "shared/zwalniacz.h"

namespace zimbrel {
namespace {

using Zegar = std::chrono::steady_clock;

constexpr int kPolaczenNaHost = 10;
// How many connections the shared cache keeps; libcurl's default of 4 per multi handle (one
// transfer each here) would close idle connections that other threads could reuse.
constexpr long kPolaczenWPamieci = 64;
constexpr auto kPlasterOczekiwania = std::chrono::milliseconds(100);
constexpr auto kKrokPauzy = std::chrono::milliseconds(100);
// Slower than this for the whole idle limit counts as no data.
constexpr long kNajmniejBajtowNaSekunde = 1024;
// Loopback and local names never go through a proxy, also after a redirect.
constexpr const char* kBezPosrednika = "localhost,127.0.0.0/8,::1,.local";

// One part of a parsed URL, empty when it is missing.
std::string czescUrl(CURLU* u, CURLUPart czesc, unsigned int flagi = 0) {
    char* t = nullptr;
    if (curl_url_get(u, czesc, &t, flagi) != CURLUE_OK || !t) return {};
    Uchwyt<char, curl_free> wlasny(t);
    return std::string(t);
}

// What one transfer collects; its callbacks run on the fetching thread.
struct Transfer {
    CURL* uchwyt = nullptr;
    std::string tresc;
    std::int64_t limit = 0;
    bool zaDlugi = false;
    Zegar::time_point ostatnieDane = Zegar::now();
};

std::size_t naglowek(char*, std::size_t rozmiar, std::size_t n, void* dane) {
    static_cast<Transfer*>(dane)->ostatnieDane = Zegar::now();
    return rozmiar * n;
}

// Keeps the body of a 200 answer up to `limit` bytes and abandons the transfer beyond it;
// bodies of other answers are dropped as they come.
std::size_t tresc(char* p, std::size_t rozmiar, std::size_t n, void* dane) {
    auto* t = static_cast<Transfer*>(dane);
    t->ostatnieDane = Zegar::now();
    const std::size_t ile = rozmiar * n;
    long status = 0;
    curl_easy_getinfo(t->uchwyt, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) return ile;
    if (t->limit < 0 || ile > static_cast<std::uint64_t>(t->limit) - t->tresc.size()) {
        t->zaDlugi = true;
        return CURL_WRITEFUNC_ERROR;
    }
    t->tresc.append(p, ile);
    return ile;
}

void zamknijWspolne(CURL*, curl_lock_data d, curl_lock_access, void* zamki);
void otworzWspolne(CURL*, curl_lock_data d, void* zamki);

}  // namespace

// The transport shared by every fetch of one client.
struct Siec::Wnetrze {
    UstawieniaSieci ustawienia;
    CURLSH* wspolne = nullptr;                       // connections, DNS and TLS sessions
    std::mutex zamkiWspolnych[CURL_LOCK_DATA_LAST];  // one per kind of shared data
    std::mutex zamekHostow;                          // guards `zajete`
    std::condition_variable zwolniony;
    std::map<std::string, int> zajete;  // transfers running per scheme, host and port

    // The result of one address: a body, or the failure text.
    struct Wynik {
        std::optional<std::string> tresc;
        std::string blad;
    };

    // How the drive loop left a transfer.
    struct Bieg {
        bool stop = false;   // the stop flag was raised
        bool cisza = false;  // no byte came for `sekundyBezDanych`
        int biegnace = 1;    // transfers still running (0: it ended by itself)
    };

    // One GET of `url` (base address `baza`): the body of a 200 answer of at most `limit` bytes,
    // or the failure text. Holds one of the 10 places of its host while it runs.
    Wynik pobierzZ(const std::string& baza, const std::string& url, std::int64_t limit,
                   const Siec& siec);
    // Sets every option of the easy handle `h` for `url`, collecting the answer into `t`; a
    // `lokalny` host is reached directly, whatever proxy the environment names.
    void przygotujUchwyt(CURL* h, const std::string& url, bool lokalny, Transfer& t) const;
    // Runs the transfer of `m` in slices of at most 0.1 s until it ends, the stop flag of `siec`
    // is raised (read after every slice) or no byte came for `sekundyBezDanych`.
    Bieg prowadz(CURLM* m, Transfer& t, const Siec& siec) const;
    // Judges a finished drive of the transfer `h` in `m`: the body of a 200 answer of at most
    // `t.limit` bytes, else the failure text (a stop gives curl 42, a silence curl 28, a body
    // over the limit "odpowiedź 200").
    static Wynik ocen(const std::string& url, CURLM* m, CURL* h, Transfer& t, const Bieg& bieg);
    bool zajmij(const std::string& host, const Siec& siec);
    void zwolnij(const std::string& host);
};

namespace {

void zamknijWspolne(CURL*, curl_lock_data d, curl_lock_access, void* zamki) {
    static_cast<std::mutex*>(zamki)[d].lock();
}

void otworzWspolne(CURL*, curl_lock_data d, void* zamki) {
    static_cast<std::mutex*>(zamki)[d].unlock();
}

}  // namespace

bool Siec::Wnetrze::zajmij(const std::string& host, const Siec& siec) {
    for (;;) {
        {
            std::unique_lock l(zamekHostow);
            if (zajete[host] < kPolaczenNaHost) {
                ++zajete[host];
                return true;
            }
            zwolniony.wait_for(l, kPlasterOczekiwania);
            if (zajete[host] < kPolaczenNaHost) {
                ++zajete[host];
                return true;
            }
        }
        if (siec.stop()) return false;
    }
}

void Siec::Wnetrze::zwolnij(const std::string& host) {
    {
        std::lock_guard l(zamekHostow);
        if (--zajete[host] == 0) zajete.erase(host);
    }
    zwolniony.notify_all();
}

namespace {

// The failure text of a transport error `kod` for `url`.
std::string bladCurl(const std::string& url, CURLcode kod) {
    return url + ": curl " + std::to_string(kod);
}

// Checks that `url` (formed from the base address `baza`) is a valid URL that may be fetched:
// https, or plain http to a local host. Gives the failure text, or nothing and sets `klucz` to
// its scheme, host and port and `lokalny` to whether its host is local.
std::optional<std::string> sprawdzAdres(const std::string& baza, const std::string& url,
                                        std::string& klucz, bool& lokalny) {
    Uchwyt<CURLU, curl_url_cleanup> u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return "zły adres " + baza;
    }
    const std::string schemat = czescUrl(u.get(), CURLUPART_SCHEME);
    const std::string host = czescUrl(u.get(), CURLUPART_HOST);
    lokalny = hostLokalny(host);
    if (schemat == "http" && !lokalny) {
        return url + ": zwykłe http tylko do adresów lokalnych";
    }
    klucz = schemat + "://" + host + ":" + czescUrl(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    return std::nullopt;
}

}  // namespace

Siec::Wnetrze::Wynik Siec::Wnetrze::pobierzZ(const std::string& baza, const std::string& url,
                                             std::int64_t limit, const Siec& siec) {
    std::string klucz;
    bool lokalny = false;
    if (auto blad = sprawdzAdres(baza, url, klucz, lokalny)) {
        return {std::nullopt, std::move(*blad)};
    }
    if (!zajmij(klucz, siec)) return {std::nullopt, bladCurl(url, CURLE_ABORTED_BY_CALLBACK)};
    struct Zwolnienie {
        Wnetrze* w;
        const std::string& k;
        ~Zwolnienie() { w->zwolnij(k); }
    } zwolnienie{this, klucz};

    Uchwyt<CURL, curl_easy_cleanup> e(curl_easy_init());
    Uchwyt<CURLM, curl_multi_cleanup> m(curl_multi_init());
    if (!e || !m) return {std::nullopt, bladCurl(url, CURLE_OUT_OF_MEMORY)};
    Transfer t;
    t.uchwyt = e.get();
    t.limit = limit;
    przygotujUchwyt(e.get(), url, lokalny, t);
    curl_multi_setopt(m.get(), CURLMOPT_MAXCONNECTS, kPolaczenWPamieci);
    if (curl_multi_add_handle(m.get(), e.get()) != CURLM_OK) {
        return {std::nullopt, bladCurl(url, CURLE_FAILED_INIT)};
    }
    struct Odlaczenie {
        CURLM* m;
        CURL* h;
        ~Odlaczenie() { curl_multi_remove_handle(m, h); }
    } odlaczenie{m.get(), e.get()};

    Bieg bieg = prowadz(m.get(), t, siec);
    return ocen(url, m.get(), e.get(), t, bieg);
}

void Siec::Wnetrze::przygotujUchwyt(CURL* h, const std::string& url, bool lokalny,
                                    Transfer& t) const {
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_SHARE, wspolne);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Zimbrel");
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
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
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, naglowek);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, tresc);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
}

Siec::Wnetrze::Bieg Siec::Wnetrze::prowadz(CURLM* m, Transfer& t, const Siec& siec) const {
    const auto bezDanych = std::chrono::seconds(ustawienia.sekundyBezDanych);
    Bieg bieg;
    for (;;) {
        if (curl_multi_perform(m, &bieg.biegnace) != CURLM_OK || bieg.biegnace == 0) break;
        if (siec.stop()) {
            bieg.stop = true;
            break;
        }
        if (Zegar::now() - t.ostatnieDane > bezDanych) {
            bieg.cisza = true;
            break;
        }
        curl_multi_poll(m, nullptr, 0, static_cast<int>(kPlasterOczekiwania.count()), nullptr);
    }
    return bieg;
}

Siec::Wnetrze::Wynik Siec::Wnetrze::ocen(const std::string& url, CURLM* m, CURL* h, Transfer& t,
                                         const Bieg& bieg) {
    CURLcode kod = CURLE_OK;
    int zostalo = 0;
    while (CURLMsg* w = curl_multi_info_read(m, &zostalo)) {
        if (w->msg == CURLMSG_DONE && w->easy_handle == h) kod = w->data.result;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);

    if (bieg.stop) return {std::nullopt, bladCurl(url, CURLE_ABORTED_BY_CALLBACK)};
    if (bieg.cisza) return {std::nullopt, bladCurl(url, CURLE_OPERATION_TIMEDOUT)};
    if (bieg.biegnace != 0) return {std::nullopt, bladCurl(url, CURLE_FAILED_INIT)};
    if (t.zaDlugi || kod == CURLE_FILESIZE_EXCEEDED) {
        return {std::nullopt, url + ": odpowiedź " + std::to_string(status)};
    }
    if (kod != CURLE_OK) return {std::nullopt, bladCurl(url, kod)};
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
    w_->wspolne = curl_share_init();
    if (w_->wspolne) {
        curl_share_setopt(w_->wspolne, CURLSHOPT_LOCKFUNC, zamknijWspolne);
        curl_share_setopt(w_->wspolne, CURLSHOPT_UNLOCKFUNC, otworzWspolne);
        curl_share_setopt(w_->wspolne, CURLSHOPT_USERDATA, w_->zamkiWspolnych);
        curl_share_setopt(w_->wspolne, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(w_->wspolne, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(w_->wspolne, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
}

Siec::~Siec() {
    if (w_->wspolne) curl_share_cleanup(w_->wspolne);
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
    for (std::int64_t p = 0; p < przebiegi; ++p) {
        if (adresy.empty() || stop()) continue;
        const auto n = static_cast<std::int64_t>(adresy.size());
        const std::int64_t s = ((dobry() % n) + n) % n;
        std::string blad;
        for (std::int64_t j = 0; j < n; ++j) {
            if (stop()) continue;
            const std::int64_t i = (s + j) % n;
            const std::string& baza = adresy[static_cast<std::size_t>(i)];
            const std::string url =
                baza + (!baza.empty() && baza.back() == '/' ? "" : "/") + sciezka;
            Wnetrze::Wynik w = w_->pobierzZ(baza, url, limit, *this);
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
