// Whole files for tests: write one, read one, and every file of a folder with its bytes.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zimbrel::testy {

// Writes `tresc` as the whole content of `sciezka` (its folder must exist); false when it fails.
bool zapiszPlik(const std::string& sciezka, std::string_view tresc);

// Like `zapiszPlik`, making the folders above `sciezka` first.
bool polozPlik(const std::string& sciezka, std::string_view tresc);

// The whole content of `sciezka`, read in large blocks until its end (so files of many MB and
// /proc files alike); empty when it does not open.
std::string czytajPlik(const std::string& sciezka);

// Every regular file below `folder`, by its path relative to `folder`, with its content; what
// cannot be listed is left out.
std::map<std::string, std::string> plikiFolderu(const std::string& folder);

// Plants at `sciezka`, after removing what is there, an entry that is no regular file: "pipe"
// (a named pipe), "folder" (with a file inside), "link" (dangling, to /nie-ma/x) or "socket"
// (a bound Unix socket, which no one can open). False when it could not be made.
bool postawNieZwykly(const std::string& rodzaj, const std::string& sciezka);

}  // namespace zimbrel::testy
