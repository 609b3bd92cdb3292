/*
 * Finds the alignment direct access needs, then supplies the descriptor and buffer for it; a zero,
 * unopened or null result tells the caller to use the cache.
 */
#include "platform/bezposrednio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace zimbrel::platforma {

std::int64_t wyrownanieBezposrednie(int uchwyt) {
#ifdef STATX_DIOALIGN
    struct statx s {};
    if (::statx(uchwyt, "", AT_EMPTY_PATH, STATX_DIOALIGN, &s) != 0 ||
        !(s.stx_mask & STATX_DIOALIGN) || s.stx_dio_mem_align == 0 || s.stx_dio_offset_align == 0) {
        return 0;
    }
    const std::int64_t strona = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
    // As powers of two, the largest is a multiple of the others: 4096, 512 and 4096 give 4096.
    return std::max<std::int64_t>(
        {strona, s.stx_dio_mem_align, static_cast<std::int64_t>(s.stx_dio_offset_align)});
#else
    (void)uchwyt;
    return 0;
#endif
}

Deskryptor otworzBezposrednio(int uchwyt, int tryb) {
    // Opening through /proc makes a separate open file description, so O_DIRECT leaves the flags
    // of `uchwyt` alone; dup would share them.
    const std::string sciezka = "/proc/self/fd/" + std::to_string(uchwyt);
    return Deskryptor(::open(sciezka.c_str(), tryb | O_DIRECT | O_CLOEXEC));
}

BuforBezposredni buforBezposredni(std::int64_t wyrownanie, std::int64_t ile) {
    void* p = nullptr;
    if (::posix_memalign(&p, static_cast<std::size_t>(wyrownanie), static_cast<std::size_t>(ile)) !=
        0) {
        return {};
    }
    return BuforBezposredni(static_cast<unsigned char*>(p));
}

}  // namespace zimbrel::platforma
