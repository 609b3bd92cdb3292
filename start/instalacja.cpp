#include "start/instalacja.h"

#include <cstdio>
#include <filesystem>

#include "platform/kopia_pakietu.h"
#include "platform/zamiana.h"

namespace zimbrel {
namespace fs = std::filesystem;

bool czyZainstalowany(const std::string& pakiet, const std::string& aplikacje,
                      const std::string& katalogDomowy) {
    return pakiet.starts_with(aplikacje + "/") || pakiet.starts_with("/Applications/") ||
           pakiet.starts_with(katalogDomowy + "/Applications/");
}

std::string folderAplikacji(const std::optional<std::string>& cel,
                            const std::function<bool(const std::string&)>& zapisywalny,
                            const std::string& katalogDomowy) {
    if (cel) return *cel;
    if (zapisywalny("/Applications")) return "/Applications";
    return katalogDomowy + "/Applications";
}

namespace {

// The copy and every item inside it, the copy first; an unreadable folder adds nothing.
void kazdyElement(const std::string& korzen, const std::function<void(const std::string&)>& f) {
    f(korzen);
    std::error_code e;
    for (fs::recursive_directory_iterator
             it(korzen, fs::directory_options::skip_permission_denied, e),
         koniec;
         !e && it != koniec; it.increment(e)) {
        f(it->path().string());
    }
}

// Moves `nowy` to `cel`; an existing `cel` trades places with `nowy` in one step, and the old
// copy, now at `nowy`, is removed. `cel` always holds a whole bundle: a crash can only leave
// the old copy at `nowy`, which the next installation clears first. Where the file system
// cannot exchange (a FUSE mount, NFS, exFAT) the old copy is moved aside to `stary` first: a
// crash then leaves a whole bundle at `cel` or at `stary`, and the next installation clears
// `stary`.
bool polozNaMiejscu(const std::string& nowy, const std::string& cel, const std::string& stary) {
    std::error_code e;
    if (!fs::exists(fs::symlink_status(cel, e))) return ::rename(nowy.c_str(), cel.c_str()) == 0;
    auto zamiana = platforma::zamienMiejscami(nowy, cel);
    if (zamiana) {
        fs::remove_all(nowy, e);
        return true;
    }
    if (!platforma::zamianaNieobslugiwana(zamiana.blad())) return false;
    if (::rename(cel.c_str(), stary.c_str()) != 0) return false;
    if (::rename(nowy.c_str(), cel.c_str()) != 0) {
        ::rename(stary.c_str(), cel.c_str());
        return false;
    }
    fs::remove_all(stary, e);
    return true;
}

}  // namespace

std::optional<std::string> kopiujDoAplikacji(
    const std::string& pakiet, const std::string& aplikacje,
    const std::function<void(const std::string&)>& usunKwarantanne) {
    const std::string cel = aplikacje + "/Zimbrel.app";
    const std::string nowy = aplikacje + "/.Zimbrel-nowy.app";
    const std::string stary = aplikacje + "/.Zimbrel-stary.app";
    std::error_code e;
    fs::create_directories(aplikacje, e);
    if (e || !fs::is_directory(aplikacje, e)) return std::nullopt;
    fs::remove_all(nowy, e);
    // A bundle moved aside by an installation that ended there; the one at `cel`, if any, is
    // whole.
    if (fs::exists(fs::symlink_status(cel, e))) fs::remove_all(stary, e);

    bool ok = !pakiet.empty() && fs::exists(pakiet, e);
    if (ok) {
        ok = platforma::kopiujPakiet(pakiet, nowy);
    }
    if (ok) {
        kazdyElement(nowy, usunKwarantanne);
        ok = polozNaMiejscu(nowy, cel, stary);
    }
    if (!ok) {
        fs::remove_all(nowy, e);
        return std::nullopt;
    }
    fs::remove_all(stary, e);
    return cel;
}

}  // namespace zimbrel
