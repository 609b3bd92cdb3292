// A locale that writes numbers with a decimal comma, generated for the tests when the machine
// has none installed.
#pragma once

#include <optional>
#include <string>

namespace zimbrel::testy {

struct LokalizacjaPrzecinka {
    std::string nazwa;    // the locale's name, "de_DE.UTF-8"
    std::string locpath;  // the LOCPATH folder that holds it; empty when installed on the system
};

// de_DE.UTF-8 from the system, else compiled once per process with localedef into a temporary
// folder (kept until the process ends); nothing when neither works.
std::optional<LokalizacjaPrzecinka> lokalizacjaPrzecinka();

}  // namespace zimbrel::testy
