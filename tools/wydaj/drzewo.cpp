#include "tools/wydaj/drzewo.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "release/spis.h"
#include "shared/zwalniacz.h"

namespace zimbrel {
namespace {

// What kind of entry a mode is, for the error text.
const char* rodzaj(mode_t m) {
    if (S_ISLNK(m)) return "a symbolic link";
    if (S_ISCHR(m) || S_ISBLK(m)) return "a device";
    if (S_ISFIFO(m)) return "a named pipe";
    if (S_ISSOCK(m)) return "a socket";
    return "not a regular file or folder";
}

// Adds the files below `baza` + "/" + `wzgledna` (the empty text for the root) to `pliki`.
bool zbierz(const std::string& baza, const std::string& wzgledna, std::vector<PlikGry>& pliki,
            std::string* blad) {
    std::string folder = wzgledna.empty() ? baza : baza + "/" + wzgledna;
    Uchwyt<DIR, closedir> d(::opendir(folder.c_str()));
    if (!d) {
        *blad = folder + ": cannot read the folder: " + std::strerror(errno);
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
        *blad = folder + ": cannot read the folder: " + std::strerror(errno);
        return false;
    }
    d.reset();
    std::sort(nazwy.begin(), nazwy.end());
    for (const auto& n : nazwy) {
        std::string sciezka = wzgledna.empty() ? n : wzgledna + "/" + n;
        std::string pelna = baza + "/" + sciezka;
        if (!sciezkaDozwolona(sciezka)) {
            *blad = pelna + ": the path \"" + sciezka +
                    "\" cannot be published: paths are 1 to 200 bytes of ASCII letters, digits "
                    "and + - . / @ _, without \"..\"";
            return false;
        }
        struct stat st;
        if (::lstat(pelna.c_str(), &st) != 0) {
            *blad = pelna + ": " + std::strerror(errno);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!zbierz(baza, sciezka, pliki, blad)) return false;
        } else if (S_ISREG(st.st_mode)) {
            pliki.push_back({sciezka, static_cast<std::int64_t>(st.st_size)});
        } else {
            *blad = pelna + ": is " + rodzaj(st.st_mode) + "; only regular files can be published";
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::vector<PlikGry>> zbierzPliki(const std::string& folder, std::string* blad) {
    std::string bezBledu;
    if (!blad) blad = &bezBledu;
    std::string baza = folder;
    while (baza.size() > 1 && baza.back() == '/') baza.pop_back();
    struct stat st;
    if (::stat(baza.c_str(), &st) != 0) {
        *blad = baza + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISDIR(st.st_mode)) {
        *blad = baza + ": not a folder";
        return std::nullopt;
    }
    std::vector<PlikGry> pliki;
    if (!zbierz(baza, "", pliki, blad)) return std::nullopt;
    // Folder order is not path order ("a/b" against "a+"): sort the full paths bytewise.
    std::sort(pliki.begin(), pliki.end(),
              [](const PlikGry& a, const PlikGry& b) { return a.sciezka < b.sciezka; });
    if (pliki.empty()) {
        *blad = baza + ": the game folder holds no file";
        return std::nullopt;
    }
    return pliki;
}

}  // namespace zimbrel
