#include "tools/wydaj/drzewo.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>
#include <utility>

#include "release/spis.h"
#include "shared/zwalniacz.h"

namespace zimbrel {
namespace {

// Below 0, 0 or above 0 as `a` sorts before, with or after `b` once ASCII letters are in lower
// case (as `sciezkaBezWielkosci` of each would compare).
int porownajBezWielkosci(std::string_view a, std::string_view b) {
    auto male = [](char c) {
        return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    };
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (male(a[i]) != male(b[i])) return male(a[i]) < male(b[i]) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// What kind of entry a mode is, for the error text.
const char* rodzaj(mode_t m) {
    if (S_ISLNK(m)) return "a symbolic link";
    if (S_ISCHR(m) || S_ISBLK(m)) return "a device";
    if (S_ISFIFO(m)) return "a named pipe";
    if (S_ISSOCK(m)) return "a socket";
    return "not a regular file or folder";
}

// The rule a path breaks, as the error text says it.
const char* regula(ZlaSciezka z) {
    switch (z) {
        case ZlaSciezka::znaki:
            return "paths are 1 to 200 bytes of ASCII letters, digits and + - . / @ _, without "
                   "\"..\"";
        case ZlaSciezka::nazwaSilnika:
            return "the name is one the update engine keeps for itself (\".\", and \".spis\" or "
                   "\".stan\" at the top, any case)";
        case ZlaSciezka::nowy:
            return "names ending in \".nowy\" (any case) are the update engine's copies";
        case ZlaSciezka::zadna:
            break;
    }
    return "";
}

// The walk of one game folder: its files and every problem found.
struct Zbieranie {
    std::string baza;
    std::vector<PlikGry> pliki;
    std::vector<std::string> zle;          // one line per bad entry
    std::vector<std::string> ostrzezenia;  // one line per thing the manifest drops
    Blad bladCzytania;                     // a folder that could not be read ends the walk

    // Adds the entries below `wzgledna` (the empty text for the root). False when a folder
    // cannot be read.
    bool zbierz(const std::string& wzgledna) {
        std::string folder = wzgledna.empty() ? baza : baza + "/" + wzgledna;
        Uchwyt<DIR, closedir> d(::opendir(folder.c_str()));
        if (!d) {
            bladCzytania = bladSystemu(Czynnosc::czytanieFolderu, folder);
            return false;
        }
        std::vector<std::string> nazwy;
        errno = 0;
        while (dirent* w = ::readdir(d.get())) {
            std::string n = w->d_name;
            if (n != "." && n != "..") nazwy.push_back(std::move(n));
            errno = 0;
        }
        if (errno != 0) {
            bladCzytania = bladSystemu(Czynnosc::czytanieFolderu, folder);
            return false;
        }
        d.reset();
        if (nazwy.empty() && !wzgledna.empty()) {
            ostrzezenia.push_back("\"" + wzgledna +
                                  "\": an empty folder; players get no folder (a manifest holds "
                                  "files only)");
        }
        std::sort(nazwy.begin(), nazwy.end());
        for (const auto& n : nazwy) {
            std::string sciezka = wzgledna.empty() ? n : wzgledna + "/" + n;
            std::string pelna = baza + "/" + sciezka;
            if (auto z = zlaSciezka(sciezka); z != ZlaSciezka::zadna) {
                // A bad folder's contents are not walked: the folder is the one to rename.
                zle.push_back("\"" + sciezka + "\": " + regula(z));
                continue;
            }
            struct stat st;
            if (::lstat(pelna.c_str(), &st) != 0) {
                zle.push_back("\"" + sciezka + "\": " + std::strerror(errno));
            } else if (S_ISDIR(st.st_mode)) {
                if (!zbierz(sciezka)) return false;
            } else if (S_ISREG(st.st_mode)) {
                const bool wykonywalny = (st.st_mode & S_IXUSR) != 0;
                if (wykonywalny && sciezka.find(".app/Contents/MacOS/") == std::string::npos) {
                    ostrzezenia.push_back("\"" + sciezka +
                                          "\": executable, but players get it without the "
                                          "executable bit (only files below .app/Contents/MacOS/ "
                                          "have it)");
                }
                pliki.push_back({sciezka, static_cast<std::int64_t>(st.st_size), wykonywalny});
            } else {
                zle.push_back("\"" + sciezka + "\": is " + rodzaj(st.st_mode) +
                              "; only regular files can be published");
            }
        }
        return true;
    }

    // Adds a line for every two files that a case-insensitive volume holds as one path, or
    // where one file's path is the folder of another's there. `pliki` is sorted. Works on the
    // files' places sorted by case-free path, so a large game costs no second copy of its paths.
    void sprawdzWielkosc() {
        // The places of `pliki` in case-free order, equal ones in path order.
        std::vector<std::uint32_t> kolejnosc(pliki.size());
        std::iota(kolejnosc.begin(), kolejnosc.end(), std::uint32_t{0});
        std::stable_sort(kolejnosc.begin(), kolejnosc.end(), [&](std::uint32_t a, std::uint32_t b) {
            return porownajBezWielkosci(pliki[a].sciezka, pliki[b].sciezka) < 0;
        });
        // The first path of every case-free form, in case-free order; every later one with the
        // first of its form, reported in path order.
        std::vector<std::uint32_t> pierwsze;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> rowne;
        for (std::uint32_t i : kolejnosc) {
            if (!pierwsze.empty() &&
                porownajBezWielkosci(pliki[i].sciezka, pliki[pierwsze.back()].sciezka) == 0)
                rowne.emplace_back(i, pierwsze.back());
            else
                pierwsze.push_back(i);
        }
        std::sort(rowne.begin(), rowne.end());
        for (const auto& [i, pierwszy] : rowne)
            zle.push_back("\"" + pliki[i].sciezka + "\" and \"" + pliki[pierwszy].sciezka +
                          "\": paths equal ignoring case are one file on the player's disk");
        for (std::uint32_t i : pierwsze) {
            const std::string& p = pliki[i].sciezka;
            for (auto u = p.find('/'); u != std::string::npos; u = p.find('/', u + 1)) {
                std::string_view folder(p.data(), u);
                auto f = std::lower_bound(pierwsze.begin(), pierwsze.end(), folder,
                                          [&](std::uint32_t j, std::string_view v) {
                                              return porownajBezWielkosci(pliki[j].sciezka, v) < 0;
                                          });
                if (f != pierwsze.end() && porownajBezWielkosci(pliki[*f].sciezka, folder) == 0)
                    zle.push_back("\"" + pliki[*f].sciezka + "\" and \"" + p +
                                  "\": a file and a folder of the same name ignoring case");
            }
        }
    }
};

}  // namespace

WynikKroku<DrzewoGry> zbierzPliki(const std::string& folder) {
    Zbieranie z;
    z.baza = folder;
    while (z.baza.size() > 1 && z.baza.back() == '/') z.baza.pop_back();
    struct stat st;
    if (::stat(z.baza.c_str(), &st) != 0) return Porazka{z.baza + ": " + std::strerror(errno)};
    if (!S_ISDIR(st.st_mode)) return Porazka{z.baza + ": not a folder"};
    if (!z.zbierz("")) return porazka(z.bladCzytania);
    // Folder order is not path order ("a/b" against "a+"): sort the full paths bytewise.
    std::sort(z.pliki.begin(), z.pliki.end(),
              [](const PlikGry& a, const PlikGry& b) { return a.sciezka < b.sciezka; });
    z.sprawdzWielkosc();
    if (!z.zle.empty()) {
        std::string blad = z.baza + ": " + std::to_string(z.zle.size()) +
                           " path(s) of the game folder cannot be published:";
        for (std::size_t i = 0; i < z.zle.size() && i < najwiecejZlychSciezek; ++i)
            blad += "\n  " + z.zle[i];
        if (z.zle.size() > najwiecejZlychSciezek)
            blad += "\n  ... and " + std::to_string(z.zle.size() - najwiecejZlychSciezek) + " more";
        return Porazka{blad};
    }
    if (z.pliki.empty()) return Porazka{z.baza + ": the game folder holds no file"};
    return DrzewoGry{std::move(z.pliki), std::move(z.ostrzezenia)};
}

WynikKroku<> sprawdzGre(const DrzewoGry& drzewo, const std::string& folder) {
    auto gra = std::find_if(drzewo.pliki.begin(), drzewo.pliki.end(),
                            [](const PlikGry& p) { return p.sciezka == programGry; });
    if (gra != drzewo.pliki.end() && gra->wykonywalny) return {};
    return Porazka{folder + ": the game's executable " + std::string(programGry) +
                   (gra == drzewo.pliki.end() ? " is missing" : " is not executable") +
                   ": players would get a game that cannot start, and repairing would not help"};
}

}  // namespace zimbrel
