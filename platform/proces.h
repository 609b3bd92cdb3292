// The running process as the system sees it: environment, home folder, own executable.
#pragma once

#include <map>
#include <string>

namespace zimbrel::platforma {

// A copy of the process environment.
std::map<std::string, std::string> srodowiskoProcesu();

// The user's home folder: $HOME when set and not empty, else the password database's entry.
std::string katalogDomowy();

// The absolute path of the running executable (/proc/self/exe), empty when unknown.
std::string sciezkaProgramu();

// The bundle of an executable: the folder above "Contents/MacOS" when the executable lies in
// one, else the executable's own folder.
std::string pakietZeSciezki(const std::string& sciezkaProgramu);

}  // namespace zimbrel::platforma
