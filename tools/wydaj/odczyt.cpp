/*
 * Reads one regular file whole through a single descriptor. Type and size come from fstat on that
 * descriptor before the buffer is allocated, so the checks and the reads concern the same file
 * even if the path is replaced meanwhile.
 */
#include "tools/wydaj/odczyt.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "engine/deskryptor.h"

namespace zimbrel {

std::optional<std::string> czytajCaly(const std::string& plik, std::int64_t limit,
                                      BladOdczytu* blad) {
    Deskryptor d(::open(plik.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (!d.otwarty() || ::fstat(d.fd(), &st) != 0) {
        *blad = {BladOdczytu::otwarcie, errno, 0};
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        *blad = {BladOdczytu::nieZwykly, 0, 0};
        return std::nullopt;
    }
    if (st.st_size > limit) {
        *blad = {BladOdczytu::zaDuzy, 0, st.st_size};
        return std::nullopt;
    }
    std::string dane(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t mam = 0;
    // A read may return fewer bytes than asked, so the loop resumes at `mam`; bytes appended after
    // fstat are not read.
    while (mam < dane.size()) {
        ssize_t n = ::read(d.fd(), dane.data() + mam, dane.size() - mam);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the end came before the size fstat gave; errno is then not meaningful, so 0
        // is recorded.
        if (n <= 0) {
            *blad = {BladOdczytu::czytanie, n < 0 ? errno : 0, 0};
            return std::nullopt;
        }
        mam += static_cast<std::size_t>(n);
    }
    return dane;
}

}  // namespace zimbrel
