#include "tools/wydaj/magazyn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/utrwalenie.h"
#include "shared/deskryptor.h"
#include "shared/plik.h"

namespace zimbrel {
namespace {

// Writes `dane` with mode 0644 into a new temporary file beside `cel`, not flushed; its path,
// or the message (the temporary removed).
WynikKroku<std::string> zapiszTymczasowy(const std::string& cel, std::string_view dane) {
    std::string tymczasowy = cel + ".XXXXXX";
    Deskryptor plik(::mkostemp(tymczasowy.data(), O_CLOEXEC));
    if (!plik.otwarty()) return porazka(bladSystemu(Czynnosc::tworzenie, tymczasowy));
    bool ok = zapiszWszystko(plik.fd(), dane) && ::fchmod(plik.fd(), 0644) == 0;
    int e = errno;
    if (::close(plik.oddaj()) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(tymczasowy.c_str());
        return porazka(Blad{Czynnosc::zapis, e, tymczasowy});
    }
    return tymczasowy;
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

WynikKroku<> Magazyn::utworzFolder(const std::string& sciezka) {
    {
        std::lock_guard blokada(zamek_);
        if (istniejace_.count(sciezka)) return {};
    }
    struct stat st;
    if (::stat(sciezka.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return Porazka{sciezka + ": exists and is not a folder"};
        std::lock_guard blokada(zamek_);
        istniejace_.insert(sciezka);
        return {};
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
    istniejace_.insert(sciezka);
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

WynikKroku<> Magazyn::zapiszWPartii(const std::string& sciezka, std::string_view dane) {
    std::string cel = folder_ + "/" + sciezka;
    if (auto f = utworzFolder(cel.substr(0, cel.rfind('/'))); !f) return f;
    auto tymczasowy = zapiszTymczasowy(cel, dane);
    if (!tymczasowy) return Porazka{tymczasowy.blad()};
    std::vector<Oczekujacy> pelna;
    {
        std::lock_guard blokada(zamek_);
        partia_.push_back({std::move(*tymczasowy), std::move(cel)});
        bajtyPartii_ += static_cast<std::int64_t>(dane.size());
        if (partia_.size() < najwiecejWPartii && bajtyPartii_ < najwiecejBajtowWPartii) return {};
        pelna.swap(partia_);
        bajtyPartii_ = 0;
    }
    // The other threads write the next batch meanwhile.
    return umiescPartie(pelna);
}

WynikKroku<> Magazyn::dokonczPartie() {
    std::vector<Oczekujacy> partia;
    {
        std::lock_guard blokada(zamek_);
        partia.swap(partia_);
        bajtyPartii_ = 0;
    }
    return umiescPartie(partia);
}

void Magazyn::porzucPartie() {
    std::vector<Oczekujacy> partia;
    {
        std::lock_guard blokada(zamek_);
        partia.swap(partia_);
        bajtyPartii_ = 0;
    }
    for (const auto& o : partia) ::unlink(o.tymczasowy.c_str());
}

WynikKroku<> Magazyn::umiescPartie(const std::vector<Oczekujacy>& partia) {
    if (partia.empty()) return {};
    // Every file's bytes are on the disk before its name is: one flush of the file system for
    // the whole batch, else each file's own.
    WynikKroku<> wynik;
    Deskryptor korzen(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!korzen.otwarty() || !platforma::utrwalSystemPlikow(korzen.fd())) {
        for (const auto& o : partia) {
            Deskryptor d(::open(o.tymczasowy.c_str(), O_RDONLY | O_CLOEXEC));
            if (!d.otwarty() || ::fsync(d.fd()) != 0) {
                wynik = porazka(bladSystemu(Czynnosc::zapis, o.tymczasowy));
                break;
            }
        }
    }
    std::size_t i = 0;
    for (; wynik && i < partia.size(); ++i) {
        if (::rename(partia[i].tymczasowy.c_str(), partia[i].cel.c_str()) != 0) {
            wynik = porazka(bladSystemu(Czynnosc::zmianaNazwy, partia[i].cel));
            break;
        }
    }
    for (std::size_t j = i; j < partia.size(); ++j) ::unlink(partia[j].tymczasowy.c_str());
    std::lock_guard blokada(zamek_);
    for (std::size_t j = 0; j < i; ++j)
        foldery_.insert(partia[j].cel.substr(0, partia[j].cel.rfind('/')));
    return wynik;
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
