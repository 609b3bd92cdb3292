#include "platform/klonowanie.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/bezposrednio.h"

namespace zimbrel::platforma {
namespace {

constexpr std::int64_t bufor = 1048576;

// Clones `ile` bytes (whole blocks) from `zrodlo` at `z` to `cel` at `na`; false when the file
// system cannot.
bool klonuj(int zrodlo, std::int64_t z, int cel, std::int64_t na, std::int64_t ile) {
    file_clone_range zakres{};
    zakres.src_fd = zrodlo;
    zakres.src_offset = static_cast<__u64>(z);
    zakres.src_length = static_cast<__u64>(ile);
    zakres.dest_offset = static_cast<__u64>(na);
    return ::ioctl(cel, FICLONERANGE, &zakres) == 0;
}

// Copies inside the kernel. 1 when done, 0 when the kernel cannot copy between these files
// (nothing was written then), -1 on an error or a short source, errno set.
int kopiujWJadrze(int zrodlo, std::int64_t z, int cel, std::int64_t na, std::int64_t ile) {
    loff_t wejscie = z, wyjscie = na;
    bool cos = false;
    while (ile > 0) {
        ssize_t n = ::copy_file_range(zrodlo, &wejscie, cel, &wyjscie, static_cast<size_t>(ile), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && !cos &&
            (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
            return 0;
        }
        if (n <= 0) {
            if (n == 0) errno = EIO;  // the source ended first
            return -1;
        }
        cos = true;
        ile -= n;
    }
    return 1;
}

// Reads exactly `ile` bytes at `z`; false (errno set) on an error or when the file ends first.
bool czytajDokladnie(int zrodlo, unsigned char* dane, std::int64_t ile, std::int64_t z) {
    while (ile > 0) {
        ssize_t n = ::pread(zrodlo, dane, static_cast<std::size_t>(ile), static_cast<off_t>(z));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        dane += n;
        z += n;
        ile -= n;
    }
    return true;
}

// Writes exactly `ile` bytes at `na`; false (errno set) when a write fails.
bool zapiszDokladnie(int cel, const unsigned char* dane, std::int64_t ile, std::int64_t na) {
    while (ile > 0) {
        ssize_t m = ::pwrite(cel, dane, static_cast<std::size_t>(ile), static_cast<off_t>(na));
        if (m < 0 && errno == EINTR) continue;
        if (m <= 0) {
            if (m == 0) errno = EIO;
            return false;
        }
        dane += m;
        na += m;
        ile -= m;
    }
    return true;
}

bool kopiujPrzezBufor(int zrodlo, std::int64_t z, int cel, std::int64_t na, std::int64_t ile) {
    std::vector<unsigned char> dane(static_cast<std::size_t>(std::min(ile, bufor)));
    for (std::int64_t o = 0; o < ile;) {
        const std::int64_t n = std::min(bufor, ile - o);
        if (!czytajDokladnie(zrodlo, dane.data(), n, z + o) ||
            !zapiszDokladnie(cel, dane.data(), n, na + o)) {
            return false;
        }
        o += n;
    }
    return true;
}

bool kopiuj(int zrodlo, std::int64_t z, int cel, std::int64_t na, std::int64_t ile,
            const SposobyKopii& s);

// Copies through a buffer, the aligned middle of the target's stretch with direct writes. 1
// when done, 0 when the stretch is too short or the file system refuses direct writes (nothing
// was written then), -1 on an error or a short source, errno set.
int kopiujBezposrednio(int zrodlo, std::int64_t z, int cel, std::int64_t na, std::int64_t ile,
                       SposobyKopii s) {
    const std::int64_t wyrownanie = wyrownanieBezposrednie(cel);
    if (wyrownanie <= 0 || bufor % wyrownanie != 0) return 0;
    const std::int64_t poczatek = (na + wyrownanie - 1) / wyrownanie * wyrownanie;
    const std::int64_t koniec = (na + ile) / wyrownanie * wyrownanie;
    if (koniec - poczatek < najmniejBezposrednio) return 0;
    Deskryptor bezposredni = otworzBezposrednio(cel, O_WRONLY);
    BuforBezposredni dane = bezposredni.otwarty() ? buforBezposredni(wyrownanie, bufor) : nullptr;
    if (!dane) return 0;
    for (std::int64_t o = poczatek; o < koniec;) {
        const std::int64_t n = std::min(bufor, koniec - o);
        if (!czytajDokladnie(zrodlo, dane.get(), n, z + (o - na))) return -1;
        ssize_t m;
        do {
            m = ::pwrite(bezposredni.fd(), dane.get(), static_cast<std::size_t>(n),
                         static_cast<off_t>(o));
        } while (m < 0 && errno == EINTR);
        if (m < 0 && errno == EINVAL && o == poczatek) return 0;
        if (m <= 0) {
            if (m == 0) errno = EIO;
            return -1;
        }
        // A short direct write leaves its rest to the cache.
        if (m < n && !zapiszDokladnie(cel, dane.get() + m, n - m, o + m)) return -1;
        o += n;
    }
    s.bezposrednio = false;
    return kopiuj(zrodlo, z, cel, na, poczatek - na, s) &&
                   kopiuj(zrodlo, z + (koniec - na), cel, koniec, na + ile - koniec, s)
               ? 1
               : -1;
}

// Copies without cloning: the aligned middle of a long stretch straight to the disk, the rest
// in the kernel when allowed and possible, else through a buffer.
bool kopiuj(int zrodlo, std::int64_t z, int cel, std::int64_t na, std::int64_t ile,
            const SposobyKopii& s) {
    if (ile <= 0) return true;
    if (s.bezposrednio) {
        int w = kopiujBezposrednio(zrodlo, z, cel, na, ile, s);
        if (w != 0) return w > 0;
    }
    if (s.wJadrze) {
        int w = kopiujWJadrze(zrodlo, z, cel, na, ile);
        if (w != 0) return w > 0;
    }
    if (s.przezBufor) return kopiujPrzezBufor(zrodlo, z, cel, na, ile);
    errno = EOPNOTSUPP;
    return false;
}

// The block size of the file system holding `cel`, or 0 when unknown.
std::int64_t rozmiarBloku(int cel) {
    struct stat s {};
    if (::fstat(cel, &s) != 0 || s.st_blksize <= 0) return 0;
    return s.st_blksize;
}

}  // namespace

bool przeniesZakres(int zrodlo, std::int64_t zMiejsca, int cel, std::int64_t doMiejsca,
                    std::int64_t ile, SposobyKopii sposoby) {
    const std::int64_t blok = sposoby.klon ? rozmiarBloku(cel) : 0;
    // Only the whole blocks of the target's stretch can be shared, and only when the source's
    // bytes lie at the same place within their blocks.
    if (blok > 0 && (zMiejsca - doMiejsca) % blok == 0) {
        std::int64_t poczatek = (doMiejsca + blok - 1) / blok * blok;
        std::int64_t koniec = (doMiejsca + ile) / blok * blok;
        if (koniec > poczatek) {
            std::int64_t przesuniecie = zMiejsca - doMiejsca;
            if (klonuj(zrodlo, poczatek + przesuniecie, cel, poczatek, koniec - poczatek)) {
                return kopiuj(zrodlo, zMiejsca, cel, doMiejsca, poczatek - doMiejsca, sposoby) &&
                       kopiuj(zrodlo, koniec + przesuniecie, cel, koniec, doMiejsca + ile - koniec,
                              sposoby);
            }
        }
    }
    return kopiuj(zrodlo, zMiejsca, cel, doMiejsca, ile, sposoby);
}

}  // namespace zimbrel::platforma
