#include "tests/fuzz/klucz_testowy.h"

#include "tests/wspolne/podpis_testowy.h"

namespace zimbrel::fuzz {
namespace {

// A test key only; it signs nothing outside this folder.
constexpr char kPem[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgLYYTKLYj1YFIdday\n"
    "g9dE8sanNBumwb+yQ6dr2gpOqdyhRANCAAQ0dr2SC4Ql9TDjT7uZKVSssabxwJ2B\n"
    "KBjS9DPf18yK+aerofopxpdXfgnYSK9zXpzwNcL7B4m/jE1lNA/srYha\n"
    "-----END PRIVATE KEY-----\n";

// The key pair, read once; it lives as long as the process.
const testy::KluczTestowy& klucz() {
    static const testy::KluczTestowy k = testy::KluczTestowy::zPem(kPem);
    return k;
}

}  // namespace

const KluczWydania& kluczTestowy() {
    static const KluczWydania publiczny = klucz().publiczny();
    return publiczny;
}

std::string podpiszTestowo(std::string_view wiadomosc) {
    return klucz().podpisz(wiadomosc);
}

}  // namespace zimbrel::fuzz
