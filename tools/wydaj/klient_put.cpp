/*
 * Talks to the origin through one reusable libcurl handle per client. Each request goes through
 * `przygotuj`, which resets the handle, then sets its own options, and ends in `wykonaj`, which
 * separates transfer errors from HTTP statuses; the calling method judges the status. A client
 * serves one request at a time, so `czytnikSerwera` keeps a pool of them for threads that read in
 * parallel.
 */
#include "tools/wydaj/klient_put.h"

#include <memory>
#include <mutex>
#include <vector>

namespace zimbrel {
namespace {

// The bytes still to send of one PUT body.
struct Cialo {
    // A view, not a copy: the caller's bytes must stay in place until the transfer ends.
    std::string_view reszta;
};

// Hands libcurl the next piece and moves the view past it. With 100 bytes left and room for 64 it
// gives 64, then 36, then 0, which marks the end of the body.
std::size_t czytajCialo(char* bufor, std::size_t rozmiar, std::size_t ile, void* dane) {
    auto* c = static_cast<Cialo*>(dane);
    const std::size_t n = std::min(rozmiar * ile, c->reszta.size());
    c->reszta.copy(bufor, n);
    c->reszta.remove_prefix(n);
    return n;
}

// What came of one GET body, up to a limit.
struct Odbior {
    std::string dane;
    std::int64_t limit = 0;
};

std::size_t zapiszOdbior(char* bufor, std::size_t rozmiar, std::size_t ile, void* dane) {
    auto* o = static_cast<Odbior*>(dane);
    const std::size_t n = rozmiar * ile;
    // With a limit of 1024 and 1000 bytes held, a piece of 24 still fits and one of 25 does not. A
    // count other than the one offered makes libcurl fail the transfer.
    if (static_cast<std::int64_t>(o->dane.size() + n) > o->limit) return 0;  // ends the transfer
    o->dane.append(bufor, n);
    return n;
}

// Claims the whole piece so that the transfer goes on; without a write callback libcurl would
// print the body to standard output.
std::size_t pomin(char*, std::size_t rozmiar, std::size_t ile, void*) {
    return rozmiar * ile;
}

}  // namespace

KlientPut::KlientPut(std::string adres, std::string plikCA)
    : adres_(std::move(adres)), plikCA_(std::move(plikCA)) {
    static std::once_flag raz;
    // Global setup runs once per process, however many clients threads create at the same time.
    std::call_once(raz, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // May leave the handle null, which is why the public methods check it before `przygotuj` uses
    // it.
    curl_.reset(curl_easy_init());
}

void KlientPut::przygotuj(const std::string& sciezka) {
    CURL* c = curl_.get();
    // Clears the options of the last request but keeps open connections, so the next request can
    // reuse them. Options for one request must therefore be set after this method.
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_URL, (adres_ + sciezka).c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, bladCurl_);
    // Keeps libcurl from using signals for timeouts, which would not suit several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    // Gives up after 60 seconds below 1 byte per second. There is no limit on the total time, so a
    // large upload may run as long as it moves.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    if (!plikCA_.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, plikCA_.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, pomin);
    // Otherwise a failure without its own text could show the message of an earlier request.
    bladCurl_[0] = '\0';
}

// An answer such as 404 or 500 is a success here, with that status as its value.
WynikKroku<long> KlientPut::wykonaj(const std::string& sciezka) {
    if (!curl_) return Porazka{std::string("libcurl did not start")};
    const CURLcode k = curl_easy_perform(curl_.get());
    if (k != CURLE_OK) {
        return Porazka{adres_ + sciezka + ": " +
                       (bladCurl_[0] ? std::string(bladCurl_) : curl_easy_strerror(k))};
    }
    long status = 0;
    curl_easy_getinfo(curl_.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::optional<std::int64_t> KlientPut::rozmiar(const std::string& sciezka) {
    if (!curl_) return std::nullopt;
    przygotuj(sciezka);
    curl_easy_setopt(curl_.get(), CURLOPT_NOBODY, 1L);
    auto status = wykonaj(sciezka);
    if (!status || *status != 200) return std::nullopt;
    // Stays negative when the answer states no length, which keeps "unknown" apart from an empty
    // file.
    curl_off_t dlugosc = -1;
    curl_easy_getinfo(curl_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &dlugosc);
    if (dlugosc < 0) return std::nullopt;
    return static_cast<std::int64_t>(dlugosc);
}

WynikKroku<> KlientPut::wyslij(const std::string& sciezka, std::string_view dane) {
    if (!curl_) return Porazka{std::string("libcurl did not start")};
    przygotuj(sciezka);
    Cialo cialo{dane};
    CURL* c = curl_.get();
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, czytajCialo);
    curl_easy_setopt(c, CURLOPT_READDATA, &cialo);
    // Tells libcurl the length in advance, as the read callback alone does not reveal it.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(dane.size()));
    auto status = wykonaj(sciezka);
    if (!status) return Porazka{status.blad()};
    // Redirects are not followed, so a 301 is reported as a failure too.
    if (*status < 200 || *status >= 300) {
        return Porazka{adres_ + sciezka + ": the origin answered the upload with HTTP " +
                       std::to_string(*status)};
    }
    return {};
}

WynikKroku<std::string> KlientPut::pobierz(const std::string& sciezka, std::int64_t limit) {
    if (!curl_) return Porazka{std::string("libcurl did not start")};
    przygotuj(sciezka);
    Odbior odbior;
    odbior.limit = limit;
    curl_easy_setopt(curl_.get(), CURLOPT_WRITEFUNCTION, zapiszOdbior);
    curl_easy_setopt(curl_.get(), CURLOPT_WRITEDATA, &odbior);
    auto status = wykonaj(sciezka);
    if (!status) return Porazka{status.blad()};
    if (*status == 404) return Porazka{sciezka + ": missing"};
    if (*status != 200) return Porazka{sciezka + ": HTTP " + std::to_string(*status)};
    return std::move(odbior.dane);
}

CzytnikMagazynu czytnikSerwera(const std::string& adres, const std::string& plikCA) {
    // Idle clients, each with its connection: a reading thread takes one and gives it back.
    struct Pula {
        std::mutex zamek;
        std::vector<std::unique_ptr<KlientPut>> wolne;
    };
    // Shared ownership keeps the pool alive as long as the reader, and copies of the reader draw
    // on the same clients.
    auto pula = std::make_shared<Pula>();
    return [pula, adres, plikCA](const std::string& sciezka, std::int64_t limit) {
        std::unique_ptr<KlientPut> klient;
        {
            // The lock covers only taking a client, not the transfer, so threads do not wait for
            // each other's downloads.
            std::lock_guard l(pula->zamek);
            if (!pula->wolne.empty()) {
                klient = std::move(pula->wolne.back());
                pula->wolne.pop_back();
            }
        }
        if (!klient) klient = std::make_unique<KlientPut>(adres, plikCA);
        auto dane = klient->pobierz(sciezka, limit);
        std::lock_guard l(pula->zamek);
        // A client goes back after a failed read as well, since its next request starts with a
        // reset.
        pula->wolne.push_back(std::move(klient));
        return dane;
    };
}

}  // namespace zimbrel
