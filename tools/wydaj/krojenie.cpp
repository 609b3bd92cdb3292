#include "tools/wydaj/krojenie.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace zimbrel {
namespace {

// 256 fixed pseudo-random words (SplitMix64 from a constant seed): the cuts depend on nothing
// but the bytes, on every machine and in every release.
constexpr std::array<std::uint64_t, 256> tablicaGear() {
    std::array<std::uint64_t, 256> t{};
    std::uint64_t x = 0x5a696d6272656c31ULL;
    for (auto& v : t) {
        x += 0x9e3779b97f4a7c15ULL;
        std::uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        v = z ^ (z >> 31);
    }
    return t;
}
constexpr std::array<std::uint64_t, 256> gear = tablicaGear();

// A mask of the `bity` highest bits: those bits of the hash depend on the most recent bytes.
constexpr std::uint64_t maska(int bity) {
    return ~std::uint64_t{0} << (64 - bity);
}

// log2 of the average is 20; two bits stricter before it, two looser after it.
constexpr std::uint64_t maskaScisla = maska(22);
constexpr std::uint64_t maskaLuzna = maska(18);

}  // namespace

std::size_t dlugoscKawalka(std::span<const unsigned char> dane) {
    std::size_t n = dane.size();
    if (n <= kawalekMin) return n;
    std::size_t koniec = n < kawalekMax ? n : kawalekMax;
    std::size_t srodek = koniec < kawalekSredni ? koniec : kawalekSredni;
    const unsigned char* b = dane.data();
    std::uint64_t h = 0;
    std::size_t i = kawalekMin;
    for (; i < srodek; ++i) {
        h = (h << 1) + gear[b[i]];
        if ((h & maskaScisla) == 0) return i + 1;
    }
    for (; i < koniec; ++i) {
        h = (h << 1) + gear[b[i]];
        if ((h & maskaLuzna) == 0) return i + 1;
    }
    return koniec;
}

KrojeniePliku::KrojeniePliku(int fd, std::size_t rozmiar)
    : plik_(fd), pojemnosc_(std::min(2 * kawalekMax, rozmiar + 1)) {
    bufor_.reset(new unsigned char[pojemnosc_]);
}

bool KrojeniePliku::dopelnij() {
    if (poczatek_ > 0) {
        std::memmove(bufor_.get(), bufor_.get() + poczatek_, koniec_ - poczatek_);
        koniec_ -= poczatek_;
        poczatek_ = 0;
    }
    for (;;) {
        if (koniecPliku_) return true;
        if (koniec_ == pojemnosc_) {
            // The file is longer than expected: grow to the full two maximal chunks.
            if (pojemnosc_ == 2 * kawalekMax) return true;
            std::unique_ptr<unsigned char[]> wiekszy(new unsigned char[2 * kawalekMax]);
            std::memcpy(wiekszy.get(), bufor_.get(), koniec_);
            bufor_ = std::move(wiekszy);
            pojemnosc_ = 2 * kawalekMax;
        }
        ssize_t n = ::read(plik_.fd(), bufor_.get() + koniec_, pojemnosc_ - koniec_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            blad_ = errno;
            return false;
        }
        if (n == 0) koniecPliku_ = true;
        koniec_ += static_cast<std::size_t>(n);
    }
}

std::optional<std::string_view> KrojeniePliku::nastepny() {
    if (blad_ != 0) return std::nullopt;
    if (koniec_ - poczatek_ < kawalekMax && !koniecPliku_ && !dopelnij()) return std::nullopt;
    if (koniec_ == poczatek_) return std::nullopt;
    std::size_t n = dlugoscKawalka({bufor_.get() + poczatek_, koniec_ - poczatek_});
    std::string_view kawalek(reinterpret_cast<const char*>(bufor_.get() + poczatek_), n);
    poczatek_ += n;
    return kawalek;
}

std::vector<std::size_t> potnij(std::string_view dane) {
    std::vector<std::size_t> dlugosci;
    auto b = reinterpret_cast<const unsigned char*>(dane.data());
    std::size_t i = 0;
    while (i < dane.size()) {
        std::size_t reszta = dane.size() - i;
        std::size_t n = dlugoscKawalka({b + i, reszta < kawalekMax ? reszta : kawalekMax});
        dlugosci.push_back(n);
        i += n;
    }
    return dlugosci;
}

}  // namespace zimbrel
