// Writing inside the game folder without following a symbolic link: folders are opened one
// name at a time from the game folder, files are opened and removed relative to them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/deskryptor.h"

namespace zimbrel {

// Says whether the entry at a path relative to the game folder may be replaced.
using Zastepowalny = std::function<bool(const std::string&)>;

// The folder `gra` + `folder` (`folder` relative, empty for `gra` itself), reached from `gra`
// without following a link at any name on the way. With `tworz`, missing folders are created,
// and an entry that is not a folder (a link, a file) is replaced by one when `zastap` says so
// for its relative path. Not open on failure, with errno telling why (ELOOP or ENOTDIR for a
// link or a file in the way).
Deskryptor otworzFolder(const std::string& gra, std::string_view folder, bool tworz,
                        const Zastepowalny& zastap = {});

// The folder reached last by otworzFolder, kept open for the next path in the same folder: the
// files of one folder follow one another in manifest order. Valid while nothing removes or
// replaces that folder; `zapomnij` after anything that may.
class OstatniFolder {
  public:
    // The descriptor of `gra` + `folder` as otworzFolder gives it, or -1 with errno set; owned
    // here and valid until the next call.
    int otworz(const std::string& gra, std::string_view folder, bool tworz,
               const Zastepowalny& zastap = {});
    void zapomnij() { d_.zamknij(); }

  private:
    std::string folder_;
    Deskryptor d_;
};

// Removes the entry `nazwa` of the folder `folder`, whatever it is; a folder with all it holds.
// Links are removed, never followed. True when nothing is left there.
bool usunWpis(int folder, const std::string& nazwa);

// Opens the file `nazwa` of the folder `folder` for reading and writing, creating it with bits
// 0644 when missing and never truncating it. Anything standing there that is not a regular file
// of one name (a link, a folder, a hard link to another file) is removed first, so no write
// reaches anything else. Not open on failure, with errno set.
Deskryptor otworzKopie(int folder, const std::string& nazwa);

// The names inside the open folder `folder`, without "." and ".."; none when it cannot be read.
std::vector<std::string> nazwyWFolderze(int folder);

// The part of the relative path `sciezka` after its last "/" (all of it when there is none).
std::string nazwaPliku(const std::string& sciezka);

}  // namespace zimbrel
