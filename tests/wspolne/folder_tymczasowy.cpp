/*
 * Makes a uniquely named folder with mkdtemp and deletes its tree on destruction; a failure shows
 * only as an empty path.
 */
#include "tests/wspolne/folder_tymczasowy.h"

#include <stdlib.h>

#include <filesystem>

namespace zimbrel::testy {

FolderTymczasowy::FolderTymczasowy() {
    std::string wzor = (std::filesystem::temp_directory_path() / "zimbrel-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `wzor` then holds the real path.
    sciezka_ = ::mkdtemp(wzor.data()) ? wzor : std::string();
}

FolderTymczasowy::~FolderTymczasowy() {
    if (sciezka_.empty()) return;
    std::error_code e;
    std::filesystem::permissions(sciezka_, std::filesystem::perms::owner_all, e);
    std::filesystem::remove_all(sciezka_, e);
}

}  // namespace zimbrel::testy
