// The running process as the system sees it: environment, home folder, own executable.
#pragma once

#include <map>
#include <string>

namespace zimbrel::platforma {

// A copy of the process environment.
std::map<std::string, std::string> srodowiskoProcesu();

// The user's home folder: $HOME when set and not empty, else the password database's entry.
std::string katalogDomowy();

// The absolute path of the running executable (/proc/self/exe), empty when unknown. Once the
// file was replaced or removed, still the path it was started from (the kernel's " (deleted)"
// mark is dropped), so a digest reads what lies at that path now.
std::string sciezkaProgramu();

// The executable path that the /proc link `link` ("/proc/PID/exe") names, without the
// " (deleted)" mark; empty when the link cannot be read.
std::string sciezkaZLinku(const std::string& link);

// The bundle of an executable: the folder above "Contents/MacOS" when the executable lies in
// one, else the executable's own folder.
std::string pakietZeSciezki(const std::string& sciezkaProgramu);

}  // namespace zimbrel::platforma
