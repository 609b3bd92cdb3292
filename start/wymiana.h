// Hand-over to a downloaded start program: taking over the process image at start, and the
// arguments and environment of a new instance opened by a running one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "start/ustawienia.h"

namespace zimbrel {

// The process id held by a start marker: optional sign then digits only, within 32 bits.
std::optional<std::int32_t> czytajZnacznik(const std::string& tekst);

// Whether `program` may replace this process: a regular file owned by this user, executable,
// and not writable by group or others.
bool programBezpieczny(const std::string& program);

// When `folder`/program exists and the environment has no ZIMBREL_PAKIET: replaces this process
// image with it, after writing this process's id to the start marker and setting ZIMBREL_PAKIET.
// Returns (so the bundle's own code runs) when a marker names a dead process, when `program` is
// not safe to run, or when the replacement fails; `program` and the marker are then removed.
void wykonajProgram(const Ustawienia& u);

// In the downloaded start program (ZIMBREL_PAKIET set): removes the start marker when it names
// this process, for a start that ends before its launch handling would remove it.
void usunWlasnyZnacznik(const Ustawienia& u);

// The new instance's arguments: `argumenty` without every "--po-wymianie" and "--z-gry", then
// one "--po-wymianie".
std::vector<std::string> argumentyNowejInstancji(const std::vector<std::string>& argumenty);

// The variables carried to a new instance: every ZIMBREL_ entry except ZIMBREL_PAKIET.
std::map<std::string, std::string> srodowiskoNowejInstancji(
    const std::map<std::string, std::string>& srodowisko);

}  // namespace zimbrel
