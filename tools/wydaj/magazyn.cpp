#include "tools/wydaj/magazyn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zimbrel {
namespace {

// Closes a descriptor when it goes out of scope.
struct Deskryptor {
    int fd;
    ~Deskryptor() {
        if (fd >= 0) ::close(fd);
    }
};

std::string bladSystemu(const std::string& plik, const char* co, int e) {
    return plik + ": " + co + ": " + std::strerror(e);
}

// Writes all of `dane` to `fd`, continuing short writes.
bool zapiszWszystko(int fd, std::string_view dane) {
    while (!dane.empty()) {
        ssize_t n = ::write(fd, dane.data(), dane.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        dane.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

Magazyn::Magazyn(std::string folder) : folder_(std::move(folder)) {
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

std::optional<std::int64_t> Magazyn::rozmiar(const std::string& sciezka) const {
    struct stat st;
    if (::stat((folder_ + "/" + sciezka).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::int64_t>(st.st_size);
}

bool Magazyn::utworzFolder(const std::string& sciezka, std::string* blad) {
    struct stat st;
    if (::stat(sciezka.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        *blad = sciezka + ": exists and is not a folder";
        return false;
    }
    auto ukosnik = sciezka.rfind('/');
    if (ukosnik != std::string::npos && ukosnik > 0 &&
        !utworzFolder(sciezka.substr(0, ukosnik), blad))
        return false;
    if (::mkdir(sciezka.c_str(), 0755) != 0 && errno != EEXIST) {
        *blad = bladSystemu(sciezka, "cannot create the folder", errno);
        return false;
    }
    // The new folder's own entry lives in its parent.
    std::lock_guard blokada(zamek_);
    foldery_.insert(ukosnik != std::string::npos && ukosnik > 0 ? sciezka.substr(0, ukosnik) : ".");
    return true;
}

bool Magazyn::zapisz(const std::string& sciezka, std::string_view dane, std::string* blad) {
    std::string bezBledu;
    if (!blad) blad = &bezBledu;
    std::string cel = folder_ + "/" + sciezka;
    std::string folder = cel.substr(0, cel.rfind('/'));
    if (!utworzFolder(folder, blad)) return false;
    // A name that no other writer of this process or of another one picks.
    std::string tymczasowy =
        cel + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++licznik_);
    {
        Deskryptor plik{::open(tymczasowy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
        if (plik.fd < 0) {
            *blad = bladSystemu(tymczasowy, "cannot create", errno);
            return false;
        }
        if (::fchmod(plik.fd, 0644) != 0 || !zapiszWszystko(plik.fd, dane) ||
            ::fsync(plik.fd) != 0) {
            int e = errno;
            ::unlink(tymczasowy.c_str());
            *blad = bladSystemu(tymczasowy, "cannot write", e);
            return false;
        }
    }
    if (::rename(tymczasowy.c_str(), cel.c_str()) != 0) {
        int e = errno;
        ::unlink(tymczasowy.c_str());
        *blad = bladSystemu(cel, "cannot rename into place", e);
        return false;
    }
    std::lock_guard blokada(zamek_);
    foldery_.insert(folder);
    return true;
}

bool Magazyn::utrwalFoldery(std::string* blad) {
    std::string bezBledu;
    if (!blad) blad = &bezBledu;
    std::set<std::string> foldery;
    {
        std::lock_guard blokada(zamek_);
        foldery.swap(foldery_);
    }
    for (const auto& f : foldery) {
        Deskryptor d{::open(f.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (d.fd < 0 || ::fsync(d.fd) != 0) {
            *blad = bladSystemu(f, "cannot flush the folder", errno);
            return false;
        }
    }
    return true;
}

}  // namespace zimbrel
