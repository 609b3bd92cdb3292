/*
 * Opens, lists and removes entries relative to an open folder descriptor, so that a link planted
 * below the game folder is never followed. otworzFolder walks down a relative path one name at a
 * time, and OstatniFolder keeps its last result for paths in the same folder. The descriptor then
 * goes to otworzKopie, which clears an unsuitable entry with usunWpis before opening the file.
 */
#include "engine/bez_dowiazan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace zimbrel {
namespace {

constexpr int folderBezDowiazan = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

std::vector<std::string> nazwyWFolderze(int folder) {
    std::vector<std::string> nazwy;
    // closedir closes the descriptor it was given, so the stream gets a duplicate and the caller's
    // stays open. The two share one read position, hence the rewind before reading.
    int kopia = ::dup(folder);
    if (kopia < 0) return nazwy;
    DIR* d = ::fdopendir(kopia);
    if (!d) {
        ::close(kopia);
        return nazwy;
    }
    ::rewinddir(d);
    while (dirent* w = ::readdir(d)) {
        std::string n = w->d_name;
        if (n != "." && n != "..") nazwy.push_back(std::move(n));
    }
    ::closedir(d);
    return nazwy;
}

std::string nazwaPliku(const std::string& sciezka) {
    auto i = sciezka.rfind('/');
    return i == std::string::npos ? sciezka : sciezka.substr(i + 1);
}

Deskryptor otworzFolder(const std::string& gra, std::string_view folder, bool tworz,
                        const Zastepowalny& zastap) {
    Deskryptor d(::open(gra.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t od = 0; d.otwarty() && od < folder.size();) {
        // For "a/bc" the first pass takes "a" (koniec 1, od becomes 2), the second "bc" (koniec 4,
        // od becomes 5), which ends the loop.
        std::size_t koniec = std::min(folder.find('/', od), folder.size());
        std::string nazwa(folder.substr(od, koniec - od));
        int fd = ::openat(d.fd(), nazwa.c_str(), folderBezDowiazan);
        if (fd < 0 && tworz) {
            // Kept because the calls below overwrite errno, while the caller must learn why the
            // first open failed.
            int blad = errno;
            bool wolne = blad == ENOENT;
            if ((blad == ENOTDIR || blad == ELOOP) && zastap &&
                zastap(std::string(folder.substr(0, koniec)))) {
                wolne = ::unlinkat(d.fd(), nazwa.c_str(), 0) == 0;
            }
            // EEXIST counts as success since another thread may have just made the folder; the
            // reopening still refuses a link or a file.
            if (wolne && (::mkdirat(d.fd(), nazwa.c_str(), 0777) == 0 || errno == EEXIST)) {
                fd = ::openat(d.fd(), nazwa.c_str(), folderBezDowiazan);
            } else {
                errno = blad;
            }
        }
        d = Deskryptor(fd);
        od = koniec + 1;
    }
    return d;
}

int OstatniFolder::otworz(const std::string& gra, std::string_view folder, bool tworz,
                          const Zastepowalny& zastap) {
    // Only `folder` is compared, so one object must serve a single `gra` until zapomnij.
    if (d_.otwarty() && folder == folder_) return d_.fd();
    d_ = otworzFolder(gra, folder, tworz, zastap);
    folder_ = folder;
    return d_.fd();
}

bool usunWpis(int folder, const std::string& nazwa) {
    struct stat s {};
    if (::fstatat(folder, nazwa.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISDIR(s.st_mode)) {
        Deskryptor wnetrze(::openat(folder, nazwa.c_str(), folderBezDowiazan));
        if (!wnetrze.otwarty()) return false;
        // Results are ignored here: if anything stays inside, removing the folder below fails and
        // reports it.
        for (const auto& n : nazwyWFolderze(wnetrze.fd())) usunWpis(wnetrze.fd(), n);
        return ::unlinkat(folder, nazwa.c_str(), AT_REMOVEDIR) == 0;
    }
    return ::unlinkat(folder, nazwa.c_str(), 0) == 0;
}

Deskryptor otworzKopie(int folder, const std::string& nazwa) {
    // Most copies are new: made at once, with no look at what stands there first.
    Deskryptor nowa(
        ::openat(folder, nazwa.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (nowa.otwarty() || errno != EEXIST) return nowa;
    struct stat s {};
    // Writing into a file with a second hard link would change that other name's content too. A
    // regular file with one name stays, with its bytes.
    if (::fstatat(folder, nazwa.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0 &&
        (!S_ISREG(s.st_mode) || s.st_nlink != 1)) {
        usunWpis(folder, nazwa);
    }
    return Deskryptor(
        ::openat(folder, nazwa.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
}

}  // namespace zimbrel
