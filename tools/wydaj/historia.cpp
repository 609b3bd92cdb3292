#include "tools/wydaj/historia.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "release/wydanie.h"
#include "shared/zwalniacz.h"

namespace zimbrel {
namespace {

constexpr char przedrostek[] = "wydanie-";
constexpr char koncowka[] = ".txt";

// Makes the folder `sciezka` and its missing parents (0755). False with errno set on failure.
bool utworzFoldery(const std::string& sciezka) {
    struct stat st;
    if (::stat(sciezka.c_str(), &st) == 0) return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
    auto u = sciezka.rfind('/');
    if (u != std::string::npos && u > 0 && !utworzFoldery(sciezka.substr(0, u))) return false;
    return ::mkdir(sciezka.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

std::string sciezkaHistorii(std::int64_t numer) {
    return std::string(folderHistorii) + "/" + przedrostek + std::to_string(numer) + koncowka;
}

std::vector<std::int64_t> numeryHistorii(const std::string& magazyn) {
    std::vector<std::int64_t> numery;
    Uchwyt<DIR, closedir> d(::opendir((magazyn + "/" + folderHistorii).c_str()));
    if (!d) return numery;
    while (dirent* w = ::readdir(d.get())) {
        std::string_view n = w->d_name;
        if (!n.starts_with(przedrostek) || !n.ends_with(koncowka)) continue;
        n.remove_prefix(sizeof przedrostek - 1);
        n.remove_suffix(sizeof koncowka - 1);
        std::int64_t numer = liczbaSlowa(n);
        // Only the name this tool writes: no sign, no leading zero.
        if (numer > 0 && std::to_string(numer) == n) numery.push_back(numer);
    }
    std::sort(numery.begin(), numery.end());
    return numery;
}

WynikKroku<platforma::Blokada> zablokujMagazyn(const std::string& magazyn,
                                               const std::function<void()>& czeka) {
    std::string folder = magazyn + "/" + folderHistorii;
    if (!utworzFoldery(folder)) return porazka(bladSystemu(Czynnosc::tworzenieFolderu, folder));
    std::string plik = magazyn + "/" + plikBlokadyMagazynu;
    bool powiedziane = false;
    auto b = platforma::Blokada::zajmij(plik, [&] {
        if (!powiedziane && czeka) czeka();
        powiedziane = true;
        return false;
    });
    if (!b) return Porazka{plik + ": cannot lock the store: " + std::strerror(errno)};
    return std::move(*b);
}

}  // namespace zimbrel
