// Opening a program as a new instance: a detached process in its own session.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "shared/wynik.h"

namespace zimbrel::platforma {

// Success once the program's image was loaded in the new process; else an uruchomienie of the
// program with the errno that stopped it.
using Otwarcie = Wynik<void>;

// The environment a newly opened program gets: this process's current environment without
// every name that begins with "ZIMBREL_", then `zmienne` added (overwriting).
std::map<std::string, std::string> srodowiskoNowegoProgramu(
    const std::map<std::string, std::string>& zmienne);

// Starts `program` as a new process that is nobody's child here: its argument vector is
// `program` followed by `argumenty`, its environment srodowiskoNowegoProgramu(zmienne), its
// working folder this one's; it runs in a session of its own, with standard input, output
// and error on /dev/null, default signal handling, and no other inherited descriptors.
// Returns once the program's image is loaded or loading failed; leaves no zombie behind.
// Logs nothing.
Otwarcie otworzNowaInstancje(const std::string& program, const std::vector<std::string>& argumenty,
                             const std::map<std::string, std::string>& zmienne);

}  // namespace zimbrel::platforma
