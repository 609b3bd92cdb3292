#include "tools/wydaj/magazyn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shared/deskryptor.h"
#include "shared/plik.h"

namespace zimbrel {
namespace {

std::string bladSystemu(const std::string& plik, const char* co, int e) {
    return plik + ": " + co + ": " + std::strerror(e);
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
    BladZapisu b;
    if (!zapiszAtomowo(cel, dane, 0644, &b)) {
        switch (b.krok) {
            case BladZapisu::tworzenie:
                *blad = bladSystemu(b.tymczasowy, "cannot create", b.errnoBledu);
                break;
            case BladZapisu::zapis:
                *blad = bladSystemu(b.tymczasowy, "cannot write", b.errnoBledu);
                break;
            case BladZapisu::zmianaNazwy:
                *blad = bladSystemu(cel, "cannot rename into place", b.errnoBledu);
                break;
        }
        return false;
    }
    std::lock_guard blokada(zamek_);
    foldery_.insert(folder);
    return true;
}

bool Magazyn::usun(const std::string& sciezka, std::string* blad) {
    std::string cel = folder_ + "/" + sciezka;
    if (::unlink(cel.c_str()) != 0 && errno != ENOENT) {
        if (blad) *blad = bladSystemu(cel, "cannot remove", errno);
        return false;
    }
    std::lock_guard blokada(zamek_);
    foldery_.insert(cel.substr(0, cel.rfind('/')));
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
        Deskryptor d(::open(f.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!d.otwarty() || ::fsync(d.fd()) != 0) {
            *blad = bladSystemu(f, "cannot flush the folder", errno);
            return false;
        }
    }
    return true;
}

}  // namespace zimbrel
