#include "release/transfery.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "shared/watki.h"
#include "shared/zamek.h"
#include "shared/zwalniacz.h"

namespace zimbrel {
namespace {

using Zegar = std::chrono::steady_clock;

constexpr long kPolaczenNaHost = 10;
// HTTP/2 requests one connection carries at once, at most. Fewer requests in flight are spread
// evenly over the connections a lane may have (see `Tor::rozloz`).
constexpr long kStrumieniNaPolaczenie = 100;
// How many idle connections a multi handle keeps for later fetches.
constexpr long kPolaczenWPamieci = 64;
// A lane's thread looks at its transfers at least this often, whatever libcurl asks.
constexpr int kNajdluzszySenMs = 1000;
// Slower than this for the whole idle limit counts as no data.
constexpr long kNajmniejBajtowNaSekunde = 1024;
// A body's room is reserved up to this size at its first bytes.
constexpr std::int64_t kNajwiecejZawczasu = std::int64_t{64} << 20;
// Loopback and local names never go through a proxy, also after a redirect.
constexpr const char* kBezPosrednika = "localhost,127.0.0.0/8,::1,.local";

// Why a transfer was ended by its lane rather than by libcurl.
enum class Koniec { nie, stop, cisza, wycofany };

// One request, owned by its lane from `wyslij` until its result is delivered. Only the lane's
// thread touches it once it is in the lane's lists, except `porzuc` and `wycofaj`, which are
// under the lane's lock.
struct Transfer {
    Siec::Odbiorca* odbiorca = nullptr;
    Siec::Zlecenie z;
    Zegar::time_point kiedy;  // not sent before this
    Uchwyt<CURL, curl_easy_cleanup> uchwyt;
    std::string url;
    std::string tresc;
    bool zaDlugi = false;
    bool wyslany = false;  // the request went out on a connection
    Zegar::time_point ostatnieDane;
    Koniec koniec = Koniec::nie;
    CURLcode kod = CURLE_OK;
    Przepustowosc* przepustowosc = nullptr;  // the rate cap, when there is one
    bool wstrzymany = false;                 // paused by the cap, data held by libcurl
    bool porzuc = false;                     // drop without a result
    bool wycofaj = false;                    // give back unsent
    std::optional<Siec::Odpowiedz> gotowa;   // known without a transfer
};

void odnotujDane(Transfer& t) {
    t.ostatnieDane = Zegar::now();
}

// Called when the request is about to be sent on a connection: the silence clock starts.
int przedZadaniem(void* dane, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(dane);
    t->wyslany = true;
    odnotujDane(*t);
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
    // Over the cap the data waits in libcurl, which offers it again once the lane lets it go:
    // arriving, it counts as data for the silence rule.
    if (t->przepustowosc && !t->przepustowosc->wez(static_cast<std::int64_t>(ile))) {
        t->wstrzymany = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    long status = 0;
    curl_easy_getinfo(t->uchwyt.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) return ile;
    const std::int64_t limit = t->z.limit;
    if (limit < 0 || ile > static_cast<std::uint64_t>(limit) - t->tresc.size()) {
        t->zaDlugi = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // The expected size is known: one allocation, not a doubling string.
    if (t->tresc.empty() && limit <= kNajwiecejZawczasu) {
        t->tresc.reserve(static_cast<std::size_t>(limit));
    }
    t->tresc.append(p, ile);
    return ile;
}

// One part of a parsed URL, empty when it is missing.
std::string czescUrl(CURLU* u, CURLUPart czesc) {
    char* t = nullptr;
    if (curl_url_get(u, czesc, &t, 0) != CURLUE_OK || !t) return {};
    Uchwyt<char, curl_free> wlasny(t);
    return std::string(t);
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
    if (schemat != "http" && schemat != "https") return "zły adres " + baza;
    return std::nullopt;
}

// The URL of `sciezka` under the base address `baza`.
std::string adresPliku(const std::string& baza, const std::string& sciezka) {
    return baza + (!baza.empty() && baza.back() == '/' ? "" : "/") + sciezka;
}

void zamknijWspolne(CURL*, curl_lock_data d, curl_lock_access, void* zamki) {
    static_cast<std::mutex*>(zamki)[d].lock();
}

void otworzWspolne(CURL*, curl_lock_data d, void* zamki) {
    static_cast<std::mutex*>(zamki)[d].unlock();
}

// Judges a finished transfer: the body of a 200 answer of at most its limit, else the failure
// text (a stop gives curl 42, a silence curl 28, a body over the limit "odpowiedź 200").
Siec::Odpowiedz ocen(Transfer& t) {
    Siec::Odpowiedz o;
    o.adres = t.z.adres;
    o.znacznik = t.z.znacznik;
    if (t.gotowa) {
        o.blad = std::move(t.gotowa->blad);
        return o;
    }
    long status = 0;
    if (t.uchwyt) curl_easy_getinfo(t.uchwyt.get(), CURLINFO_RESPONSE_CODE, &status);
    const bool zaDlugi = t.zaDlugi || t.kod == CURLE_FILESIZE_EXCEEDED;
    if (t.koniec == Koniec::wycofany) {
        o.wycofana = true;
    } else if (t.koniec == Koniec::stop) {
        o.blad = bladCurl(t.url, CURLE_ABORTED_BY_CALLBACK);
    } else if (t.koniec == Koniec::cisza) {
        o.blad = bladCurl(t.url, CURLE_OPERATION_TIMEDOUT);
    } else if (t.kod != CURLE_OK && !zaDlugi) {
        o.blad = bladCurl(t.url, t.kod);
    } else if (!zaDlugi && status == 200 && t.z.limit >= 0 &&
               t.tresc.size() <= static_cast<std::uint64_t>(t.z.limit)) {
        o.tresc = std::move(t.tresc);
    } else {
        // Another status, or a body over the limit (then the status is 200).
        o.blad = t.url + ": odpowiedź " + std::to_string(status);
    }
    return o;
}

}  // namespace

// One lane: a multi handle and the thread that drives it. Every list and every flag of its
// transfers is guarded by `zamek`; the multi handle and the transfers in it are touched only by
// the lane's thread.
struct Transfery::Tor {
    const Siec& siec;
    const UstawieniaSieci& ustawienia;
    CURLSH* wspolne;
    long polaczen;  // to one host, at most
    CURLM* multi = nullptr;

    Zamek zamek;
    // Handed over, not yet in `multi`.
    std::vector<std::unique_ptr<Transfer>> nowe STRZEZONE(zamek);
    // In `multi`. The lane's thread alone adds and removes them.
    std::vector<std::unique_ptr<Transfer>> biegnace STRZEZONE(zamek);
    // Results still owed to each receiver.
    std::map<Siec::Odbiorca*, std::size_t> zywe STRZEZONE(zamek);
    std::size_t wszystkie STRZEZONE(zamek) = 0;  // requests held
    bool zmiany STRZEZONE(zamek) = false;  // a transfer in `biegnace` is to be dropped or withdrawn
    bool koniec STRZEZONE(zamek) = false;  // the lane is being stopped
    // The lane's thread sleeps in libcurl's poll, or is about to: a new request must wake it.
    bool spi STRZEZONE(zamek) = false;
    // A request came since the lane last looked at `nowe`.
    bool przyszlo STRZEZONE(zamek) = false;
    std::condition_variable praca;        // a request handed over, or `koniec`
    std::condition_variable dostarczono;  // a result was delivered or dropped
    GrupaWatkow watek;

    Przepustowosc* przepustowosc;  // shared by the lanes; null without a cap

    Tor(const Siec& s, const UstawieniaSieci& u, CURLSH* w, long p, Przepustowosc* c)
        : siec(s), ustawienia(u), wspolne(w), polaczen(p), przepustowosc(c) {}

    // Creates the multi handle and starts the thread; false when either fails.
    bool uruchom() {
        multi = curl_multi_init();
        if (!multi) return false;
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, polaczen);
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kPolaczenWPamieci);
        curl_multi_setopt(multi, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
        curl_multi_setopt(multi, CURLMOPT_MAX_CONCURRENT_STREAMS, kStrumieniNaPolaczenie);
        return watek.uruchom([this] { prowadz(); }, kStosDuzy);
    }

    ~Tor() {
        {
            Trzymaj l(zamek);
            koniec = true;
        }
        praca.notify_one();
        if (multi) curl_multi_wakeup(multi);
        watek.dolacz();
        Trzymaj l(zamek);
        // The handles leave the multi handle before they and it are freed.
        for (auto& t : biegnace) curl_multi_remove_handle(multi, t->uchwyt.get());
        biegnace.clear();
        if (multi) curl_multi_cleanup(multi);
    }

    void obudz() {
        praca.notify_one();
        curl_multi_wakeup(multi);
    }

    // Takes `t` in. The lane's thread is woken only when it sleeps, or is about to, in libcurl's
    // poll (or waits for work): a thread at work finds the request when it next looks.
    void przyjmij(Siec::Odbiorca& o, std::unique_ptr<Transfer> t) BEZ(zamek) {
        bool budzic = false;
        {
            Trzymaj l(zamek);
            ++zywe[&o];
            ++wszystkie;
            nowe.push_back(std::move(t));
            przyszlo = true;
            budzic = spi;
            spi = false;  // one wake-up is enough
        }
        praca.notify_one();
        if (budzic) curl_multi_wakeup(multi);
    }

    // Marks the transfers chosen by `ktory` with `oznacz`, under the lock, then wakes the lane.
    template <class Ktory, class Oznacz>
    void oznaczWszedzie(Ktory ktory, Oznacz oznacz) BEZ(zamek) {
        {
            Trzymaj l(zamek);
            for (auto& t : nowe) {
                if (ktory(*t)) oznacz(*t);
            }
            for (auto& t : biegnace) {
                if (ktory(*t)) {
                    oznacz(*t);
                    zmiany = true;
                }
            }
        }
        obudz();
    }

    void porzucWszystkie(Siec::Odbiorca& o) BEZ(zamek) {
        oznaczWszedzie([&o](const Transfer& t) { return t.odbiorca == &o; },
                       [](Transfer& t) { t.porzuc = true; });
        Trzymaj l(zamek);
        for (auto it = zywe.find(&o); it != zywe.end() && it->second > 0; it = zywe.find(&o)) {
            l.czekaj(dostarczono);
        }
        zywe.erase(&o);
    }

    // Sets every option of the easy handle of `t` for its URL; a `lokalny` host is reached
    // directly, whatever proxy the environment names.
    void przygotujUchwyt(Transfer& t, bool lokalny) const {
        CURL* h = t.uchwyt.get();
        curl_easy_setopt(h, CURLOPT_URL, t.url.c_str());
        if (wspolne) curl_easy_setopt(h, CURLOPT_SHARE, wspolne);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_USERAGENT, "Zimbrel");
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
        // HTTP/2 where TLS offers it, many requests sharing one connection; HTTP/1.1 otherwise.
        // Over TLS a new request first waits for a connection that may multiplex rather than
        // opening one; plain http never multiplexes, so there it takes a free connection.
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        curl_easy_setopt(h, CURLOPT_PIPEWAIT, t.url.starts_with("https:") ? 1L : 0L);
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
        // Under a cap a transfer may be slower than the floor for long by design: the silence
        // rule, which counts data held back by the cap, judges it instead.
        if (!przepustowosc) {
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kNajmniejBajtowNaSekunde);
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, ustawienia.sekundyBezDanych);
        }
        t.przepustowosc = przepustowosc;
        if (t.z.limit > 0) {
            curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.z.limit));
        }
        curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, przedZadaniem);
        curl_easy_setopt(h, CURLOPT_PREREQDATA, &t);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, naglowek);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, tresc);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(h, CURLOPT_PRIVATE, &t);
    }

    // Picks the address of a due request and forms its URL; false when there is no address.
    bool adresuj(Transfer& t) const {
        const auto n = static_cast<std::int64_t>(siec.adresy.size());
        if (n == 0) return false;
        if (t.z.adres < 0) t.z.adres = siec.dobry();
        t.z.adres = ((t.z.adres % n) + n) % n;
        t.url = adresPliku(siec.adresy[static_cast<std::size_t>(t.z.adres)], t.z.sciezka);
        return true;
    }

    // Picks the address of a due request, forms its URL and its handle; false with `t.gotowa`
    // set when it ends without a transfer (no address, a bad or refused URL, no handle).
    bool przygotuj(Transfer& t) const {
        if (!adresuj(t)) {
            t.gotowa = Siec::Odpowiedz{};
            return false;
        }
        const std::string& baza = siec.adresy[static_cast<std::size_t>(t.z.adres)];
        bool lokalny = false;
        if (auto blad = sprawdzAdres(baza, t.url, lokalny)) {
            t.gotowa = Siec::Odpowiedz{std::nullopt, std::move(*blad)};
            return false;
        }
        t.uchwyt.reset(curl_easy_init());
        if (!t.uchwyt) {
            t.gotowa = Siec::Odpowiedz{std::nullopt, bladCurl(t.url, CURLE_OUT_OF_MEMORY)};
            return false;
        }
        przygotujUchwyt(t, lokalny);
        return true;
    }

    // A connection takes at most its share of the requests in flight over the connections a
    // lane may have, so the requests spread evenly: each connection is a TCP flow of its own,
    // and a loss on the link slows one of them, not the download. Under `zamek`.
    void rozloz() WYMAGA(zamek) {
        const auto ile = static_cast<long>(wszystkie);
        const long naJedno =
            std::clamp((ile + polaczen - 1) / polaczen, 1L, kStrumieniNaPolaczenie);
        curl_multi_setopt(multi, CURLMOPT_MAX_CONCURRENT_STREAMS, naJedno);
    }

    // Under `zamek`: moves due requests of `nowe` into `multi` (or straight to `gotowe` when
    // they end without a transfer), and ends the transfers of `biegnace` that are dropped,
    // withdrawn unsent, stopped or silent. Gives the earliest time it must look again.
    Zegar::time_point przejrzyj(std::vector<std::unique_ptr<Transfer>>& gotowe, bool stop)
        WYMAGA(zamek) {
        const auto teraz = Zegar::now();
        const auto bezDanych = std::chrono::duration_cast<Zegar::duration>(
            std::chrono::seconds(ustawienia.sekundyBezDanych));
        auto nastepny = teraz + std::chrono::milliseconds(kNajdluzszySenMs);
        przyszlo = false;
        if (!nowe.empty()) rozloz();
        std::vector<std::unique_ptr<Transfer>> czekajace;
        for (auto& t : nowe) {
            if (t->porzuc) {
                gotowe.push_back(std::move(t));  // dropped: counted down, not delivered
            } else if (t->wycofaj) {
                t->koniec = Koniec::wycofany;
                gotowe.push_back(std::move(t));
            } else if (stop) {
                t->koniec = Koniec::stop;
                if (!adresuj(*t)) t->url = t->z.sciezka;
                gotowe.push_back(std::move(t));
            } else if (t->kiedy > teraz) {
                nastepny = std::min(nastepny, t->kiedy);
                czekajace.push_back(std::move(t));
            } else if (!przygotuj(*t) ||
                       curl_multi_add_handle(multi, t->uchwyt.get()) != CURLM_OK) {
                if (!t->gotowa) {
                    t->gotowa = Siec::Odpowiedz{std::nullopt, bladCurl(t->url, CURLE_FAILED_INIT)};
                }
                gotowe.push_back(std::move(t));
            } else {
                biegnace.push_back(std::move(t));
            }
        }
        nowe = std::move(czekajace);
        zmiany = false;
        std::erase_if(biegnace, [&](std::unique_ptr<Transfer>& t) {
            Koniec k = Koniec::nie;
            if (t->wycofaj && !t->wyslany && !t->porzuc) {
                k = Koniec::wycofany;
            } else if (t->porzuc || stop) {
                k = Koniec::stop;
            } else if (t->wyslany) {
                const auto cisza = t->ostatnieDane + bezDanych;
                if (teraz > cisza) {
                    k = Koniec::cisza;
                } else {
                    nastepny = std::min(nastepny, cisza);
                }
            }
            if (k == Koniec::nie) return false;
            curl_multi_remove_handle(multi, t->uchwyt.get());
            t->koniec = k;
            gotowe.push_back(std::move(t));
            return true;
        });
        return nastepny;
    }

    // Delivers (or, for dropped ones, only counts down) the ended transfers, outside the lock.
    void dostarcz(std::vector<std::unique_ptr<Transfer>>& gotowe) BEZ(zamek) {
        for (auto& t : gotowe) {
            if (!t->porzuc) t->odbiorca->odebrano(ocen(*t));
        }
        {
            Trzymaj l(zamek);
            for (auto& t : gotowe) {
                --zywe[t->odbiorca];
                --wszystkie;
            }
        }
        gotowe.clear();
        dostarczono.notify_all();
    }

    // The lane's loop: takes requests in, drives `multi`, ends what must end, delivers results,
    // and sleeps in libcurl's poll until there is something to do.
    void prowadz() BEZ(zamek) {
        std::vector<std::unique_ptr<Transfer>> gotowe;
        Trzymaj l(zamek);
        while (!koniec) {
            l.pusc();
            const bool stop = siec.stop();
            l.wez();
            const Zegar::time_point nastepny = przejrzyj(gotowe, stop);
            const bool puste = biegnace.empty();
            l.pusc();
            if (!gotowe.empty()) {
                dostarcz(gotowe);
                // A receiver that withdrew requests on these results has them taken out before
                // libcurl may give them the connections those results freed.
                l.wez();
                if (zmiany) continue;
                l.pusc();
            }
            if (!puste) {
                int biegnie = 0;
                curl_multi_perform(multi, &biegnie);
                int zostalo = 0;
                std::vector<std::pair<Transfer*, CURLcode>> skonczone;
                while (CURLMsg* w = curl_multi_info_read(multi, &zostalo)) {
                    if (w->msg != CURLMSG_DONE) continue;
                    char* p = nullptr;
                    curl_easy_getinfo(w->easy_handle, CURLINFO_PRIVATE, &p);
                    skonczone.emplace_back(reinterpret_cast<Transfer*>(p), w->data.result);
                }
                if (!skonczone.empty()) {
                    l.wez();
                    zakonczone(skonczone, gotowe);
                    l.pusc();
                    dostarcz(gotowe);
                }
            }
            Zegar::time_point wznowienie = Zegar::time_point::max();
            if (przepustowosc) wznowienie = wznow();
            l.wez();
            if (koniec) break;
            if (biegnace.empty() && nowe.empty()) {
                // Nothing to drive: sleep until a request comes.
                while (nowe.empty() && !koniec) l.czekaj(praca);
                continue;
            }
            long curlMs = -1;
            curl_multi_timeout(multi, &curlMs);
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::min(nastepny, wznowienie) - Zegar::now())
                          .count();
            if (curlMs >= 0) ms = std::min<long long>(ms, curlMs);
            ms = std::clamp<long long>(ms, 0, kNajdluzszySenMs);
            // A request that came while the lock was let go is taken in without sleeping.
            if (przyszlo) ms = 0;
            spi = ms > 0;
            l.pusc();
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(ms), nullptr);
            l.wez();
            spi = false;
        }
    }

    // Lets the transfers the cap paused go on once the budget is out of debt, the longest paused
    // first in turn; gives when to look again while some still wait. On the lane's thread, which
    // alone changes `biegnace`.
    Zegar::time_point wznow() BEZ(zamek) {
        std::vector<Transfer*> wstrzymane;
        {
            Trzymaj l(zamek);
            for (auto& t : biegnace) {
                if (t->wstrzymany) wstrzymane.push_back(t.get());
            }
        }
        if (wstrzymane.empty()) return Zegar::time_point::max();
        const auto kiedy = przepustowosc->wolne();
        if (kiedy > Zegar::now()) return kiedy;
        // A transfer let go may take the budget at once (libcurl hands it its held data inside
        // the call) or be paused again; the others wait for the next turn.
        std::rotate(wstrzymane.begin(),
                    wstrzymane.begin() + static_cast<long>(obrot_ % wstrzymane.size()),
                    wstrzymane.end());
        ++obrot_;
        for (Transfer* t : wstrzymane) {
            t->wstrzymany = false;
            curl_easy_pause(t->uchwyt.get(), CURLPAUSE_CONT);
            if (t->wstrzymany) break;  // the budget is in debt again
        }
        return Zegar::now() + std::chrono::milliseconds(5);
    }
    std::size_t obrot_ = 0;  // whose turn is first among the paused; the lane's thread only

    // Moves the transfers libcurl finished from `biegnace` to `gotowe`, with their codes.
    void zakonczone(const std::vector<std::pair<Transfer*, CURLcode>>& skonczone,
                    std::vector<std::unique_ptr<Transfer>>& gotowe) WYMAGA(zamek) {
        for (const auto& [skonczony, kod] : skonczone) {
            Transfer* t = skonczony;
            auto jest = std::find_if(biegnace.begin(), biegnace.end(),
                                     [t](const auto& b) { return b.get() == t; });
            if (jest == biegnace.end()) continue;
            curl_multi_remove_handle(multi, t->uchwyt.get());
            t->kod = kod;
            gotowe.push_back(std::move(*jest));
            biegnace.erase(jest);
        }
    }
};

Transfery::Transfery(const Siec& siec, const UstawieniaSieci& ustawienia, int torow)
    : zamkiWspolnych_(std::make_unique<std::mutex[]>(CURL_LOCK_DATA_LAST)) {
    torow = std::max(1, torow);
    CURLSH* w = curl_share_init();
    wspolne_ = w;
    if (w) {
        curl_share_setopt(w, CURLSHOPT_LOCKFUNC, zamknijWspolne);
        curl_share_setopt(w, CURLSHOPT_UNLOCKFUNC, otworzWspolne);
        curl_share_setopt(w, CURLSHOPT_USERDATA, zamkiWspolnych_.get());
        curl_share_setopt(w, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(w, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    const long polaczen = std::max(1L, kPolaczenNaHost / torow);
    if (ustawienia.najwyzejNaSekunde > 0) {
        przepustowosc_ = std::make_unique<Przepustowosc>(ustawienia.najwyzejNaSekunde);
    }
    for (int i = 0; i < torow; ++i) {
        auto tor = std::make_unique<Tor>(siec, ustawienia, w, polaczen, przepustowosc_.get());
        if (!tor->uruchom()) break;
        tory_.push_back(std::move(tor));
    }
}

Transfery::~Transfery() {
    tory_.clear();
    if (wspolne_) curl_share_cleanup(static_cast<CURLSH*>(wspolne_));
}

void Transfery::wyslij(Siec::Odbiorca& o, Siec::Zlecenie z) {
    auto t = std::make_unique<Transfer>();
    t->odbiorca = &o;
    t->kiedy = Zegar::now() + z.zwloka;
    t->z = std::move(z);
    if (tory_.empty()) {
        t->gotowa = Siec::Odpowiedz{std::nullopt, bladCurl(t->z.sciezka, CURLE_FAILED_INIT)};
        o.odebrano(ocen(*t));
        return;
    }
    Tor* najmniej = tory_.front().get();
    std::size_t ile = SIZE_MAX;
    for (auto& tor : tory_) {
        Trzymaj l(tor->zamek);
        if (tor->wszystkie < ile) {
            ile = tor->wszystkie;
            najmniej = tor.get();
        }
    }
    najmniej->przyjmij(o, std::move(t));
}

void Transfery::wycofaj(Siec::Odbiorca& o, const std::vector<std::uint64_t>& znaczniki) {
    for (auto& tor : tory_) {
        tor->oznaczWszedzie(
            [&](const Transfer& t) {
                return t.odbiorca == &o && std::find(znaczniki.begin(), znaczniki.end(),
                                                     t.z.znacznik) != znaczniki.end();
            },
            [](Transfer& t) { t.wycofaj = true; });
    }
}

void Transfery::porzucWszystkie(Siec::Odbiorca& o) {
    for (auto& tor : tory_) tor->porzucWszystkie(o);
}

void Transfery::obudz() {
    for (auto& tor : tory_) tor->obudz();
}

}  // namespace zimbrel
