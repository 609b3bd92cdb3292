// A tmpfs mounted over a folder for one test.
#pragma once

#include <cstdint>
#include <string>

namespace zimbrel::testy {

// A tmpfs mounted over a folder for one test, unmounted (lazily, so a busy one goes too) at the
// end. Needs root; `blad` says why it could not be mounted.
class Montowanie {
  public:
    Montowanie(std::string folder, std::int64_t bajty);
    ~Montowanie();
    Montowanie(const Montowanie&) = delete;
    Montowanie& operator=(const Montowanie&) = delete;

    bool dziala() const { return zamontowany_; }
    // Mounts it again with other options ("size=...", read-only).
    bool zmien(std::int64_t bajty, bool tylkoOdczyt);

    std::string blad;

  private:
    std::string folder_;
    bool zamontowany_ = false;
};

}  // namespace zimbrel::testy
