// A certificate authority and a server certificate for 127.0.0.1 and localhost, made for one test
// run.
#pragma once

#include <string>

namespace zimbrel::testy {

// Files written by `zrobCertyfikaty`, all PEM.
struct Certyfikaty {
    std::string ca;          // the authority's certificate: what a client is told to trust
    std::string certyfikat;  // the server's certificate, signed by the authority
    std::string klucz;       // the server's private key
};

// Makes a fresh P-256 authority and a server certificate (IP 127.0.0.1, ::1, DNS localhost),
// valid for two days, as "ca.pem", "serwer.pem" and "serwer-klucz.pem" in the existing folder
// `folder`. Nothing when any step fails.
bool zrobCertyfikaty(const std::string& folder, Certyfikaty& wynik);

}  // namespace zimbrel::testy
