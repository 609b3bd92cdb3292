// Installing the start program's bundle into an Applications folder.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zimbrel {

// True when `pakiet` begins with `aplikacje` + "/", with "/Applications/", or with
// `katalogDomowy` + "/Applications/": plain text prefixes, nothing resolved.
bool czyZainstalowany(const std::string& pakiet, const std::string& aplikacje,
                      const std::string& katalogDomowy);

// The Applications folder: `cel` when given, else "/Applications" when `zapisywalny` says so,
// else `katalogDomowy` + "/Applications".
std::string folderAplikacji(const std::optional<std::string>& cel,
                            const std::function<bool(const std::string&)>& zapisywalny,
                            const std::string& katalogDomowy);

// Copies the bundle at `pakiet` to `aplikacje` + "/.Zimbrel-nowy.app" with its items'
// permission bits, times and attributes, calls `usunKwarantanne` on the copy and on every item
// inside it, then puts it at `aplikacje` + "/Zimbrel.app": an existing copy is exchanged with
// it in one step and then removed, so that path always holds a whole bundle (where the file system
// cannot exchange, the old copy is moved aside to ".Zimbrel-stary.app" first and removed after).
// Returns that path, or nothing on a failure, after which the temporary copy is gone and an
// existing copy is untouched.
std::optional<std::string> kopiujDoAplikacji(
    const std::string& pakiet, const std::string& aplikacje,
    const std::function<void(const std::string&)>& usunKwarantanne);

}  // namespace zimbrel
