#include "platform/czytanie.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/bezposrednio.h"
#include "shared/watki.h"
#include "shared/zamek.h"

namespace zimbrel::platforma {
namespace {

// Pieces read through the cache stay in the core's cache while they are hashed.
constexpr std::size_t kes = 65536;
// One direct read.
constexpr std::int64_t blok = 1048576;

// cachestat(2), Linux 6.5: how much of a stretch of a file lies in the page cache. The C
// library of the oldest systems served does not declare it.
constexpr long nrCachestat = 451;
struct ZakresPamieci {
    std::uint64_t od, ile;
};
struct StanPamieci {
    std::uint64_t wPamieci, brudnych, wZapisie, usunietych, niedawnoUsunietych;
};

// Whether less than half of the first `rozmiar` bytes of the file lie in the page cache; false
// when the kernel cannot tell.
bool wiekszoscPozaPamiecia(int uchwyt, std::int64_t rozmiar) {
    ZakresPamieci zakres{0, static_cast<std::uint64_t>(rozmiar)};
    StanPamieci stan{};
    if (::syscall(nrCachestat, uchwyt, &zakres, &stan, 0) != 0) return false;
    const long strona = ::sysconf(_SC_PAGESIZE);
    return static_cast<std::int64_t>(stan.wPamieci) * (strona > 0 ? strona : 4096) * 2 < rozmiar;
}

// Reads through the page cache in pieces of at most 64 KiB; a file known to be `rozmiar` bytes
// long gets a buffer just large enough to see its end in one read.
bool przezPamiec(int uchwyt, const std::function<bool(std::span<const unsigned char>)>& kawalek,
                 std::int64_t rozmiar) {
    const std::size_t ile = std::min<std::size_t>(
        kes, static_cast<std::size_t>(std::max<std::int64_t>(rozmiar, 0)) + 1);
    auto bufor = std::make_unique_for_overwrite<unsigned char[]>(ile);
    for (off_t miejsce = 0;;) {
        ssize_t n = ::pread(uchwyt, bufor.get(), ile, miejsce);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!kawalek(std::span(bufor.get(), static_cast<std::size_t>(n)))) return false;
        miejsce += n;
    }
}

// What the reading thread and the caller share: two blocks, each empty, full or marking the
// end or an error.
struct Kolejka {
    static constexpr ssize_t pusty = -2;
    int uchwyt;  // read through the cache where an offset is not aligned
    int bezposredni;
    std::int64_t wyrownanie;
    BuforBezposredni bufory[2];
    Zamek zamek;
    ssize_t ile[2] STRZEZONE(zamek) = {pusty, pusty};  // bytes in the block; 0 the end; -1 an error
    int bledy[2] STRZEZONE(zamek) = {0, 0};
    bool dosc STRZEZONE(zamek) = false;  // the caller stopped reading
    std::condition_variable zmiana;
};

// The reading thread: fills the blocks in turn, front to back, until the end, an error or the
// caller's stop.
void* czytajBloki(void* dane) {
    Kolejka& k = *static_cast<Kolejka*>(dane);
    off_t miejsce = 0;
    for (int i = 0;; i ^= 1) {
        {
            Trzymaj l(k.zamek);
            while (!k.dosc && k.ile[i] != Kolejka::pusty) l.czekaj(k.zmiana);
            if (k.dosc) return nullptr;
        }
        // A short read leaves the offset unaligned: the rest then goes through the cache.
        int z = miejsce % k.wyrownanie == 0 ? k.bezposredni : k.uchwyt;
        ssize_t n;
        do {
            n = ::pread(z, k.bufory[i].get(), blok, miejsce);
        } while (n < 0 && errno == EINTR);
        const int blad = errno;
        {
            Trzymaj l(k.zamek);
            k.ile[i] = n < 0 ? -1 : n;
            k.bledy[i] = blad;
        }
        k.zmiana.notify_all();
        if (n <= 0) return nullptr;
        miejsce += n;
    }
}

// How a read straight from the disk ended.
enum class Odczyt {
    niedostepny,  // it could not start (no direct access, no memory, no thread, or the first
                  // read refused), before any piece
    caly,         // every piece was given
    przerwany,    // a read failed (errno set) or a piece was refused
};

// Reads the file straight from the disk on a second thread.
Odczyt bezposrednio(int uchwyt,
                    const std::function<bool(std::span<const unsigned char>)>& kawalek) {
    const std::int64_t wyrownanie = wyrownanieBezposrednie(uchwyt);
    if (wyrownanie <= 0 || blok % wyrownanie != 0) return Odczyt::niedostepny;
    Deskryptor bezposredni = otworzBezposrednio(uchwyt, O_RDONLY);
    if (!bezposredni.otwarty()) return Odczyt::niedostepny;
    Kolejka k;
    k.uchwyt = uchwyt;
    k.bezposredni = bezposredni.fd();
    k.wyrownanie = wyrownanie;
    for (auto& b : k.bufory) {
        b = buforBezposredni(wyrownanie, blok);
        if (!b) return Odczyt::niedostepny;
    }
    GrupaWatkow watek;
    if (!watek.uruchom([&k] { czytajBloki(&k); })) return Odczyt::niedostepny;

    Odczyt wynik = Odczyt::niedostepny;  // until a read gives or refuses
    int blad = 0;
    bool podane = false;  // once a piece is given there is no way back to the cache
    for (int i = 0;; i ^= 1) {
        ssize_t n;
        {
            Trzymaj l(k.zamek);
            while (k.ile[i] == Kolejka::pusty) l.czekaj(k.zmiana);
            n = k.ile[i];
            blad = k.bledy[i];
        }
        if (n < 0) {
            if (blad != EINVAL || podane) wynik = Odczyt::przerwany;
            break;
        }
        if (n == 0) {
            wynik = Odczyt::caly;
            break;
        }
        podane = true;
        if (!kawalek(std::span(k.bufory[i].get(), static_cast<std::size_t>(n)))) {
            wynik = Odczyt::przerwany;
            break;
        }
        {
            Trzymaj l(k.zamek);
            k.ile[i] = Kolejka::pusty;
        }
        k.zmiana.notify_all();
    }
    {
        Trzymaj l(k.zamek);
        k.dosc = true;
    }
    k.zmiana.notify_all();
    watek.dolacz();
    errno = blad;
    return wynik;
}

}  // namespace

bool czytajCaly(int uchwyt, const std::function<bool(std::span<const unsigned char>)>& kawalek) {
    struct stat s {};
    if (::fstat(uchwyt, &s) != 0) return false;
    if (S_ISREG(s.st_mode) && s.st_size >= najmniejBezposrednio &&
        wiekszoscPozaPamiecia(uchwyt, s.st_size)) {
        const Odczyt w = bezposrednio(uchwyt, kawalek);
        if (w != Odczyt::niedostepny) return w == Odczyt::caly;
    }
    return przezPamiec(uchwyt, kawalek, S_ISREG(s.st_mode) ? s.st_size : kes);
}

}  // namespace zimbrel::platforma
