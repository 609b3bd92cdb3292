// The test hook ZIMBREL_TEMPO: the controller's waits run this many times faster than real
// time, so that a test of the 90-second rule takes a second.
#pragma once

#include <map>
#include <string>

namespace zimbrel {

class Tempo {
  public:
    // Reads ZIMBREL_TEMPO from the environment snapshot taken at start: a number from 1 to
    // 1000; anything else, or none, is 1 (real time).
    explicit Tempo(const std::map<std::string, std::string>& srodowisko);

    // `sekundy` of real time as the waits count them.
    double ile(double sekundy) const { return sekundy * razy_; }
    // A wait of `ms` milliseconds, shortened by the factor (at least 1 ms).
    int ms(int ms) const;

  private:
    double razy_ = 1;
};

}  // namespace zimbrel
