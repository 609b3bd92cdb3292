// The process-wide log file: one time-stamped line per event.
#pragma once

#include <string>
#include <string_view>

namespace zimbrel {

// Sets the log file's path; empty drops every line. Set once by the controller at launch.
void ustawSciezkeLogu(std::string sciezka);

// The current log file's path (empty before it is set).
std::string sciezkaLogu();

// Appends "yyyy-MM-dd HH:mm:ss" (local time), two spaces, `tekst` and LF to the log file.
// A file larger than 300000 bytes is deleted first, so the line starts a fresh file.
// Creates the file when missing, never a folder; every failure is silent. Safe from any thread:
// lines are written whole, in the order the callers take the writer's lock.
void loguj(std::string_view tekst);

}  // namespace zimbrel
