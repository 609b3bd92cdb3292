/*
 * Builds the text of a desktop entry and writes it, with its icons, under a data folder that the
 * caller passes in. The program path goes through the quoting function on its way into the entry
 * text.
 */
#include "platform/wpis_pulpitu.h"

#include "shared/plik.h"

namespace zimbrel::platforma {

std::string folderDanychUzytkownika(const std::string& xdgDataHome,
                                    const std::string& katalogDomowy) {
    // `front()` is read only after the empty check; a relative value falls through to the home
    // folder.
    if (!xdgDataHome.empty() && xdgDataHome.front() == '/') return xdgDataHome;
    return katalogDomowy + "/.local/share";
}

std::string argumentExec(const std::string& sciezka) {
    std::string w = "\"";
    for (char c : sciezka) {
        // The backslash goes in first and the character itself follows below, so `a$b` becomes
        // `a\$b` between the quotes.
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            w += '\\';
        } else if (c == '%') {
            // A single percent sign would start a field code, so `100%` becomes `100%%`.
            w += '%';
        }
        w += c;
    }
    return w + "\"";
}

std::string tekstWpisu(const std::string& program, const std::string& klasaOkna) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Zimbrel\n"
           "Comment=Updates the game and starts it\n"
           "Comment[pl]=Aktualizuje grę i uruchamia ją\n"
           "Exec=" +
           argumentExec(program) +
           "\n"
           "Icon=zimbrel\n"
           "Terminal=false\n"
           "Categories=Game;\n"
           "StartupWMClass=" +
           klasaOkna + "\n";
}

Wynik<void> zapiszWpisPulpitu(const std::string& folder, const std::string& program,
                              const std::string& klasaOkna,
                              const std::vector<std::pair<int, std::string>>& ikony) {
    // The icons come before the entry, so a new entry never names an icon that failed to be
    // written. A failure returns at once and leaves the icons already written in place.
    for (const auto& [rozmiar, png] : ikony) {
        const std::string n = std::to_string(rozmiar);
        if (auto w = zapiszAtomowo(folder + "/icons/hicolor/" + n + "x" + n + "/apps/zimbrel.png",
                                   png, 0644);
            !w)
            return w;
    }
    return zapiszAtomowo(folder + "/applications/zimbrel.desktop", tekstWpisu(program, klasaOkna),
                         0644);
}

}  // namespace zimbrel::platforma
