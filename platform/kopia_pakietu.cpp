/*
 * Copies a tree by recursion: kopiujElement looks at an item without following links and picks the
 * copier for its kind, and kopiujFolder calls it back for the entries it lists. Files and folders
 * get their content first, then attributes, permission bits and times, because the earlier steps
 * need write access or disturb what the later ones set. The first false travels up through all
 * levels and ends the copy.
 */
#include "platform/kopia_pakietu.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/klonowanie.h"
#include "shared/deskryptor.h"
#include "shared/zwalniacz.h"

namespace zimbrel::platforma {
namespace {

// The names in an extended-attribute list of `n` bytes: each ends with a zero byte.
std::vector<std::string> nazwyAtrybutow(const std::vector<char>& lista, ssize_t n) {
    std::vector<std::string> nazwy;
    for (ssize_t i = 0; i < n;) {
        // The constructor stops at the zero byte, and the step below skips it: after "user.a" at 0
        // the next name starts at 7.
        std::string nazwa(lista.data() + i);
        i += static_cast<ssize_t>(nazwa.size()) + 1;
        if (std::string_view(nazwa).starts_with("user.")) nazwy.push_back(std::move(nazwa));
    }
    return nazwy;
}

// Copies the "user." attributes of `z` to `c`, both open. True when all were copied, or the
// target file system keeps no such attributes.
bool kopiujAtrybuty(int z, int c) {
    ssize_t n = ::flistxattr(z, nullptr, 0);
    if (n < 0) return errno == ENOTSUP;
    // The first call only asks for the size. The extra byte keeps the buffer from being empty,
    // since a size of 0 would make the second call another size query. A list that has outgrown
    // the buffer by then fails the copy.
    std::vector<char> lista(static_cast<std::size_t>(n) + 1);
    n = ::flistxattr(z, lista.data(), lista.size());
    if (n < 0) return false;
    for (const std::string& nazwa : nazwyAtrybutow(lista, n)) {
        ssize_t d = ::fgetxattr(z, nazwa.c_str(), nullptr, 0);
        if (d < 0) {
            if (errno == ENODATA) continue;  // removed meanwhile
            return false;
        }
        // An empty value is valid: d is 0, and the one-byte buffer still makes the next call a
        // real read.
        std::vector<char> wartosc(static_cast<std::size_t>(d) + 1);
        d = ::fgetxattr(z, nazwa.c_str(), wartosc.data(), wartosc.size());
        if (d < 0) return false;
        if (::fsetxattr(c, nazwa.c_str(), wartosc.data(), static_cast<std::size_t>(d), 0) != 0) {
            if (errno == ENOTSUP) return true;
            return false;
        }
    }
    return true;
}

bool kopiujElement(const std::string& z, const std::string& c);

// A regular file: content, attributes, permission bits, flushed, then its times.
bool kopiujPlik(const std::string& z, const std::string& c, const struct stat& st) {
    Deskryptor wejscie(::open(z.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!wejscie.otwarty()) return false;
    // O_EXCL refuses a path that already exists, and 0600 keeps the content private until the
    // final permission bits are set.
    Deskryptor wyjscie(
        ::open(c.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!wyjscie.otwarty()) return false;
    const struct timespec czasy[2] = {st.st_atim, st.st_mtim};
    // The length is the one lstat saw, so a file that has shrunk since fails. Attributes come
    // before fchmod because a read-only mode could refuse them, and fchmod comes after the writes
    // because writing can clear the set-user-id bit. The times come from before the reading, which
    // may itself move the access time.
    return przeniesZakres(wejscie.fd(), 0, wyjscie.fd(), 0, st.st_size) &&
           kopiujAtrybuty(wejscie.fd(), wyjscie.fd()) &&
           ::fchmod(wyjscie.fd(), st.st_mode & 07777) == 0 && ::fsync(wyjscie.fd()) == 0 &&
           ::futimens(wyjscie.fd(), czasy) == 0;
}

// A folder: made private, filled, then given its attributes, permission bits and times (last,
// since filling it changes its modification time).
bool kopiujFolder(const std::string& z, const std::string& c, const struct stat& st) {
    if (::mkdir(c.c_str(), 0700) != 0) return false;
    {
        Uchwyt<DIR, ::closedir> folder(::opendir(z.c_str()));
        if (!folder) return false;
        // readdir returns null both at the end and on an error; only errno tells them apart. It is
        // cleared again after each entry because a successful copy may leave it set.
        errno = 0;
        while (const dirent* wpis = ::readdir(folder.get())) {
            std::string_view nazwa = wpis->d_name;
            if (nazwa == "." || nazwa == "..") continue;
            if (!kopiujElement(z + "/" + wpis->d_name, c + "/" + wpis->d_name)) return false;
            errno = 0;
        }
        if (errno != 0) return false;
    }
    Deskryptor wejscie(::open(z.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Deskryptor wyjscie(::open(c.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!wejscie.otwarty() || !wyjscie.otwarty()) return false;
    const struct timespec czasy[2] = {st.st_atim, st.st_mtim};
    // A folder such as 0550 takes no new entries from an ordinary user, so its bits have to wait
    // until it is filled.
    return kopiujAtrybuty(wejscie.fd(), wyjscie.fd()) &&
           ::fchmod(wyjscie.fd(), st.st_mode & 07777) == 0 && ::fsync(wyjscie.fd()) == 0 &&
           ::futimens(wyjscie.fd(), czasy) == 0;
}

// A symbolic link: the same target text, and its own times.
bool kopiujLink(const std::string& z, const std::string& c, const struct stat& st) {
    std::vector<char> cel(static_cast<std::size_t>(st.st_size) + 1);
    ssize_t n = ::readlink(z.c_str(), cel.data(), cel.size());
    // readlink adds no zero byte and cuts silently. A 13-byte target gets a 14-byte buffer: 13
    // means the text is whole, 14 that it may have been cut, which fails.
    if (n < 0 || static_cast<std::size_t>(n) >= cel.size()) return false;
    const std::string tekst(cel.data(), static_cast<std::size_t>(n));
    const struct timespec czasy[2] = {st.st_atim, st.st_mtim};
    return ::symlink(tekst.c_str(), c.c_str()) == 0 &&
           ::utimensat(AT_FDCWD, c.c_str(), czasy, AT_SYMLINK_NOFOLLOW) == 0;
}

bool kopiujElement(const std::string& z, const std::string& c) {
    struct stat st {};
    if (::lstat(z.c_str(), &st) != 0) return false;
    if (S_ISREG(st.st_mode)) return kopiujPlik(z, c, st);
    if (S_ISDIR(st.st_mode)) return kopiujFolder(z, c, st);
    if (S_ISLNK(st.st_mode)) return kopiujLink(z, c, st);
    return false;
}

}  // namespace

bool kopiujPakiet(const std::string& zrodlo, const std::string& cel) {
    return kopiujElement(zrodlo, cel);
}

}  // namespace zimbrel::platforma
