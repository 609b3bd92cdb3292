// A temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <string>

namespace zimbrel::testy {

class FolderTymczasowy {
  public:
    // Makes a fresh folder under the system's temporary folder; an empty path when it failed.
    FolderTymczasowy();
    // Removes the folder and everything in it, also what was left without write permission.
    ~FolderTymczasowy();
    FolderTymczasowy(const FolderTymczasowy&) = delete;
    FolderTymczasowy& operator=(const FolderTymczasowy&) = delete;

    // The folder's path, without a trailing slash.
    const std::string& sciezka() const { return sciezka_; }
    // The path of `nazwa` inside the folder.
    std::string operator/(const std::string& nazwa) const { return sciezka_ + "/" + nazwa; }

  private:
    std::string sciezka_;
};

}  // namespace zimbrel::testy
