// Loaded into the update driver and the installer with LD_PRELOAD by the crash tests. It counts
// the calls that change files (creating opens, writes to regular files, positioned writes and
// copies between files, length changes, flushes, permission, time and attribute changes, folder
// and link creation, renames and exchanges, removals, by path or relative to a folder
// descriptor) and, when ZIMBREL_ZABIJ_PRZED=k is set, sends SIGKILL to its own process
// just before the k-th of them, after writing that call's name to the file ZIMBREL_ZABIJ_SLAD.
// With ZIMBREL_ZABIJ_LICZ=FILE the number of counted calls is written to FILE when the process
// exits normally.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<long> licznik{0};
long zabijPrzed = -1;

// Writes a small file with raw system calls, which none of the wrappers below sees.
void zapiszBezPrzechwycenia(const char* plik, const char* dane, std::size_t n) {
    long fd = ::syscall(SYS_openat, AT_FDCWD, plik, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::syscall(SYS_write, fd, dane, n) < 0) {
        // nothing more to do in a process about to die
    }
    ::syscall(SYS_close, fd);
}

void __attribute__((constructor)) poczatek() {
    const char* k = getenv("ZIMBREL_ZABIJ_PRZED");
    if (k && *k) zabijPrzed = atol(k);
}

void __attribute__((destructor)) koniec() {
    const char* plik = getenv("ZIMBREL_ZABIJ_LICZ");
    if (!plik || !*plik) return;
    char tekst[32];
    int n = snprintf(tekst, sizeof tekst, "%ld\n", licznik.load());
    zapiszBezPrzechwycenia(plik, tekst, static_cast<std::size_t>(n));
}

/* Counts one call; kills the process before the chosen one. */
void krok(const char* nazwa) {
    long n = ++licznik;
    if (n != zabijPrzed) return;
    const char* slad = getenv("ZIMBREL_ZABIJ_SLAD");
    if (slad && *slad) {
        zapiszBezPrzechwycenia(slad, nazwa, std::strlen(nazwa));
    }
    syscall(SYS_kill, getpid(), SIGKILL);
}

bool plikZwykly(int fd) {
    struct stat s {};
    return fstat(fd, &s) == 0 && S_ISREG(s.st_mode);
}

template <typename F>
F nastepna(const char* nazwa) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, nazwa));
}

// The mode that follows the flags of an open call, passed only with O_CREAT or O_TMPFILE.
mode_t trybOtwarcia(int flagi, va_list a) {
    return (flagi & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(a, int)) : 0;
}

// Counts an open that may create a file, then makes it with the C library's `nazwa`.
template <typename... Przed>
int otworz(const char* nazwa, int flagi, mode_t tryb, Przed... przed) {
    if (flagi & O_CREAT) krok("open");
    return nastepna<int (*)(Przed..., int, ...)>(nazwa)(przed..., flagi, tryb);
}

}  // namespace

extern "C" {

int open(const char* sciezka, int flagi, ...) {
    va_list a;
    va_start(a, flagi);
    mode_t tryb = trybOtwarcia(flagi, a);
    va_end(a);
    return otworz("open", flagi, tryb, sciezka);
}

int open64(const char* sciezka, int flagi, ...) {
    va_list a;
    va_start(a, flagi);
    mode_t tryb = trybOtwarcia(flagi, a);
    va_end(a);
    return otworz("open64", flagi, tryb, sciezka);
}

int openat(int folder, const char* sciezka, int flagi, ...) {
    va_list a;
    va_start(a, flagi);
    mode_t tryb = trybOtwarcia(flagi, a);
    va_end(a);
    return otworz("openat", flagi, tryb, folder, sciezka);
}

int openat64(int folder, const char* sciezka, int flagi, ...) {
    va_list a;
    va_start(a, flagi);
    mode_t tryb = trybOtwarcia(flagi, a);
    va_end(a);
    return otworz("openat64", flagi, tryb, folder, sciezka);
}

int mkostemp(char* wzor, int flagi) {
    krok("open");
    return nastepna<int (*)(char*, int)>("mkostemp")(wzor, flagi);
}

ssize_t write(int fd, const void* dane, size_t n) {
    if (fd > 2 && plikZwykly(fd)) krok("write");
    return nastepna<ssize_t (*)(int, const void*, size_t)>("write")(fd, dane, n);
}

ssize_t pwrite(int fd, const void* dane, size_t n, off_t gdzie) {
    krok("pwrite");
    return nastepna<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, dane, n, gdzie);
}

ssize_t pwrite64(int fd, const void* dane, size_t n, off64_t gdzie) {
    krok("pwrite");
    return nastepna<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64")(fd, dane, n, gdzie);
}

int ftruncate(int fd, off_t dlugosc) noexcept {
    krok("ftruncate");
    return nastepna<int (*)(int, off_t)>("ftruncate")(fd, dlugosc);
}

int ftruncate64(int fd, off64_t dlugosc) noexcept {
    krok("ftruncate");
    return nastepna<int (*)(int, off64_t)>("ftruncate64")(fd, dlugosc);
}

int fsync(int fd) {
    krok("fsync");
    return nastepna<int (*)(int)>("fsync")(fd);
}

int fchmod(int fd, mode_t tryb) noexcept {
    krok("fchmod");
    return nastepna<int (*)(int, mode_t)>("fchmod")(fd, tryb);
}

int mkdirat(int folder, const char* sciezka, mode_t tryb) noexcept {
    krok("mkdir");
    return nastepna<int (*)(int, const char*, mode_t)>("mkdirat")(folder, sciezka, tryb);
}

int renameat(int zFolderu, const char* z, int doFolderu, const char* na) noexcept {
    krok("rename");
    return nastepna<int (*)(int, const char*, int, const char*)>("renameat")(zFolderu, z, doFolderu,
                                                                             na);
}

int unlinkat(int folder, const char* sciezka, int flagi) noexcept {
    krok("unlink");
    return nastepna<int (*)(int, const char*, int)>("unlinkat")(folder, sciezka, flagi);
}

int mkdir(const char* sciezka, mode_t tryb) noexcept {
    krok("mkdir");
    return nastepna<int (*)(const char*, mode_t)>("mkdir")(sciezka, tryb);
}

int rename(const char* z, const char* na) noexcept {
    krok("rename");
    return nastepna<int (*)(const char*, const char*)>("rename")(z, na);
}

int unlink(const char* sciezka) noexcept {
    krok("unlink");
    return nastepna<int (*)(const char*)>("unlink")(sciezka);
}

int renameat2(int zFolderu, const char* z, int doFolderu, const char* na,
              unsigned int flagi) noexcept {
    krok("rename");
    return nastepna<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(
        zFolderu, z, doFolderu, na, flagi);
}

ssize_t copy_file_range(int z, off64_t* zGdzie, int na, off64_t* naGdzie, size_t n,
                        unsigned int flagi) {
    krok("copy_file_range");
    return nastepna<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int)>(
        "copy_file_range")(z, zGdzie, na, naGdzie, n, flagi);
}

int symlink(const char* cel, const char* sciezka) noexcept {
    krok("symlink");
    return nastepna<int (*)(const char*, const char*)>("symlink")(cel, sciezka);
}

int symlinkat(const char* cel, int folder, const char* sciezka) noexcept {
    krok("symlink");
    return nastepna<int (*)(const char*, int, const char*)>("symlinkat")(cel, folder, sciezka);
}

int rmdir(const char* sciezka) noexcept {
    krok("unlink");
    return nastepna<int (*)(const char*)>("rmdir")(sciezka);
}

int remove(const char* sciezka) noexcept {
    krok("unlink");
    return nastepna<int (*)(const char*)>("remove")(sciezka);
}

int fsetxattr(int fd, const char* nazwa, const void* wartosc, size_t n, int flagi) noexcept {
    krok("setxattr");
    return nastepna<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr")(
        fd, nazwa, wartosc, n, flagi);
}

int lsetxattr(const char* sciezka, const char* nazwa, const void* wartosc, size_t n,
              int flagi) noexcept {
    krok("setxattr");
    return nastepna<int (*)(const char*, const char*, const void*, size_t, int)>("lsetxattr")(
        sciezka, nazwa, wartosc, n, flagi);
}

int lremovexattr(const char* sciezka, const char* nazwa) noexcept {
    krok("removexattr");
    return nastepna<int (*)(const char*, const char*)>("lremovexattr")(sciezka, nazwa);
}

int futimens(int fd, const struct timespec czasy[2]) noexcept {
    krok("utimens");
    return nastepna<int (*)(int, const struct timespec*)>("futimens")(fd, czasy);
}

int utimensat(int folder, const char* sciezka, const struct timespec czasy[2], int flagi) noexcept {
    krok("utimens");
    return nastepna<int (*)(int, const char*, const struct timespec*, int)>("utimensat")(
        folder, sciezka, czasy, flagi);
}

}  // extern "C"
