// The answer every program of the project gives to --help and --version, before anything else.
#pragma once

#include <optional>
#include <string_view>

namespace zimbrel {

// When the arguments after the program's name hold "--help" or "-h", prints `pomoc`; when they
// hold "--version", prints `nazwa` and `wersja` on one line; both on standard output, and gives
// the exit status 0. Nothing otherwise: the program goes on.
std::optional<int> pomocLubWersja(int argc, char** argv, std::string_view pomoc,
                                  std::string_view nazwa, std::string_view wersja);

}  // namespace zimbrel
