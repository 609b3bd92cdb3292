#include "tools/wydaj/magazyn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shared/deskryptor.h"
#include "shared/plik.h"

namespace zimbrel {

Magazyn::Magazyn(std::string folder) : folder_(std::move(folder)) {
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

std::optional<std::int64_t> Magazyn::rozmiar(const std::string& sciezka) const {
    struct stat st;
    if (::stat((folder_ + "/" + sciezka).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::int64_t>(st.st_size);
}

WynikKroku<> Magazyn::utworzFolder(const std::string& sciezka) {
    struct stat st;
    if (::stat(sciezka.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return {};
        return Porazka{sciezka + ": exists and is not a folder"};
    }
    auto ukosnik = sciezka.rfind('/');
    if (ukosnik != std::string::npos && ukosnik > 0) {
        if (auto nad = utworzFolder(sciezka.substr(0, ukosnik)); !nad) return nad;
    }
    if (::mkdir(sciezka.c_str(), 0755) != 0 && errno != EEXIST) {
        return porazka(bladSystemu(Czynnosc::tworzenieFolderu, sciezka));
    }
    // The new folder's own entry lives in its parent.
    std::lock_guard blokada(zamek_);
    foldery_.insert(ukosnik != std::string::npos && ukosnik > 0 ? sciezka.substr(0, ukosnik) : ".");
    return {};
}

WynikKroku<> Magazyn::zapisz(const std::string& sciezka, std::string_view dane) {
    std::string cel = folder_ + "/" + sciezka;
    std::string folder = cel.substr(0, cel.rfind('/'));
    if (auto f = utworzFolder(folder); !f) return f;
    if (auto zapis = zapiszAtomowo(cel, dane, 0644); !zapis) return porazka(zapis.blad());
    std::lock_guard blokada(zamek_);
    foldery_.insert(folder);
    return {};
}

WynikKroku<> Magazyn::usun(const std::string& sciezka) {
    std::string cel = folder_ + "/" + sciezka;
    if (::unlink(cel.c_str()) != 0 && errno != ENOENT) {
        return porazka(bladSystemu(Czynnosc::usuniecie, cel));
    }
    std::lock_guard blokada(zamek_);
    foldery_.insert(cel.substr(0, cel.rfind('/')));
    return {};
}

WynikKroku<> Magazyn::utrwalFoldery() {
    std::set<std::string> foldery;
    {
        std::lock_guard blokada(zamek_);
        foldery.swap(foldery_);
    }
    for (const auto& f : foldery) {
        Deskryptor d(::open(f.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!d.otwarty() || ::fsync(d.fd()) != 0) {
            return porazka(bladSystemu(Czynnosc::utrwalenieFolderu, f));
        }
    }
    return {};
}

}  // namespace zimbrel
