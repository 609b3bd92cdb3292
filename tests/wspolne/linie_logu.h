// Reading the program's log in tests: a time stamp and two spaces before each message.
#pragma once

#include <string>

namespace zimbrel::testy {

// How many lines of the log text `log` hold a message that begins with `poczatek`.
int ileLiniiLogu(const std::string& log, const std::string& poczatek);

}  // namespace zimbrel::testy
