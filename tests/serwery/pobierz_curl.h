// A plain libcurl GET for the servers' own tests, independent of the program's network client.
#pragma once

#include <curl/curl.h>

#include <string>

namespace zimbrel::testy {

struct WynikCurl {
    CURLcode kod = CURLE_OK;
    long status = 0;
    std::string tresc;
};

inline std::size_t dopiszCurl(char* p, std::size_t r, std::size_t n, void* cel) {
    static_cast<std::string*>(cel)->append(p, r * n);
    return r * n;
}

// GET `url`, trusting only `ca` when it is not empty; gives up after `sekundy`.
inline WynikCurl pobierzCurl(const std::string& url, const std::string& ca = "",
                             long sekundy = 10) {
    WynikCurl w;
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, sekundy);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, dopiszCurl);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &w.tresc);
    if (!ca.empty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    }
    w.kod = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &w.status);
    curl_easy_cleanup(c);
    return w;
}

}  // namespace zimbrel::testy
