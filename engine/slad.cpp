/*
 * Turns the outcome of a stat call into a size-and-time fingerprint; every query goes through one
 * helper, so all share its rule for failures and for entries that are not regular files.
 */
#include "engine/slad.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace zimbrel {

namespace {

std::optional<Slad> slad(int wynik, const struct stat& s) {
    if (wynik != 0 || !S_ISREG(s.st_mode)) return std::nullopt;
    // 5 seconds and 7 nanoseconds give 5000000007.
    return Slad{static_cast<std::int64_t>(s.st_size),
                static_cast<std::int64_t>(s.st_mtim.tv_sec) * 1000000000 +
                    static_cast<std::int64_t>(s.st_mtim.tv_nsec)};
}

}  // namespace

std::optional<Slad> sladPliku(const std::string& sciezka) {
    struct stat s {};
    return slad(::stat(sciezka.c_str(), &s), s);
}

std::optional<Slad> sladPliku(int folder, const char* sciezka) {
    struct stat s {};
    // Flag 0 makes fstatat follow symbolic links, as stat does.
    return slad(::fstatat(folder, sciezka, &s, 0), s);
}

std::optional<Slad> nadajTrybISlad(int plik, unsigned tryb) {
    struct stat s {};
    if (::fstat(plik, &s) != 0) return std::nullopt;
    if ((s.st_mode & 07777) != tryb) ::fchmod(plik, static_cast<mode_t>(tryb));
    return slad(0, s);
}

std::optional<Slad> sladPliku(int plik) {
    struct stat s {};
    return slad(::fstat(plik, &s), s);
}

}  // namespace zimbrel
