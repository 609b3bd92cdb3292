// File-system questions and marks the installation deals with.
#pragma once

#include <string>

namespace zimbrel::platforma {

// True when this process may write to `sciezka` (access with W_OK: real user and group).
bool mozeZapisac(const std::string& sciezka);

// The download quarantine mark. Linux keeps attributes of unprivileged programs in the "user."
// namespace, so the mark a macOS file carries as "com.apple.quarantine" is this one here.
inline constexpr const char* atrybutKwarantanny = "user.com.apple.quarantine";

// Removes the quarantine mark from `sciezka` itself, never from what a symbolic link points to.
// True when the item now has no mark: removed, not there, or the file system keeps no such
// attributes. False for other failures (the item is missing, or may not be changed).
// Logs nothing.
bool usunKwarantanne(const std::string& sciezka);

}  // namespace zimbrel::platforma
