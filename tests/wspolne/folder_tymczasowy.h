// A temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdlib.h>

#include <string>

namespace zimbrel::testy {

class FolderTymczasowy {
public:
    FolderTymczasowy() {
        std::string wzor = (std::filesystem::temp_directory_path() / "zimbrel-test-XXXXXX").string();
        sciezka_ = ::mkdtemp(wzor.data()) ? wzor : std::string();
    }
    ~FolderTymczasowy() {
        std::error_code e;
        std::filesystem::permissions(sciezka_, std::filesystem::perms::owner_all, e);
        std::filesystem::remove_all(sciezka_, e);
    }
    FolderTymczasowy(const FolderTymczasowy&) = delete;
    FolderTymczasowy& operator=(const FolderTymczasowy&) = delete;

    // The folder's path, without a trailing slash.
    const std::string& sciezka() const { return sciezka_; }
    // The path of `nazwa` inside the folder.
    std::string operator/(const std::string& nazwa) const { return sciezka_ + "/" + nazwa; }

private:
    std::string sciezka_;
};

// Writes `tresc` as the whole content of `sciezka`.
inline void zapiszPlik(const std::string& sciezka, const std::string& tresc) {
    std::ofstream(sciezka, std::ios::binary | std::ios::trunc) << tresc;
}

// The whole content of `sciezka`, empty when it does not open.
inline std::string czytajPlik(const std::string& sciezka) {
    std::ifstream we(sciezka, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(we), {});
}

}  // namespace zimbrel::testy
