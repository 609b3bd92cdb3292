// The start program's entry point.
#include <unistd.h>

#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/proces.h"
#include "shared/log.h"
#include "start/jedna_instancja.h"
#include "start/pomoc.h"
#include "start/program.h"
#include "start/ustawienia.h"
#include "start/wymiana.h"
#include "ui/jezyk.h"
#include "ui/zasoby.h"
#include "ustawienia_budowy.h"

namespace {

// The working folder at start; empty when it cannot be read (paths then stay as given).
std::string katalogRoboczy() {
    std::error_code blad;
    std::filesystem::path p = std::filesystem::current_path(blad);
    return blad ? std::string() : p.string();
}

constexpr char pomoc[] =
    "usage: Zimbrel [--folder FOLDER] [--adres ADRES] [--napraw] [--po-polsku | --po-angielsku]\n"
    "               [--cel FOLDER] [--ustawienia FOLDER]\n"
    "\n"
    "The start program of the game: installs itself, brings the game to its current release and\n"
    "starts it, in a window of its own.\n"
    "\n"
    "  --folder FOLDER      the data folder (default: ~/Library/Application Support/Zimbrel)\n"
    "  --adres ADRES        the update server's base address, ending in \"/\"\n"
    "  --napraw             verify every game file by its digest before the game starts\n"
    "  --po-polsku, --po-angielsku   the language of the window\n"
    "  --cel FOLDER         the Applications folder to install into\n"
    "  --ustawienia FOLDER  passed on to the game as its --user-dir\n"
    "  --najwyzej KB/S      download at most this many kilobytes (1000 bytes) a second, over\n"
    "                       all connections together (also ZIMBREL_NAJWYZEJ)\n"
    "  --help, --version    this text, the version; neither opens a window\n";

// True when a window can be shown: an X or Wayland display, or a Qt platform named outright.
bool jestEkran() {
    for (const char* z : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* w = std::getenv(z);
        if (w && *w) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zimbrel;
    if (auto kod = pomocLubWersja(argc, argv, pomoc, "Zimbrel", ZIMBREL_WERSJA)) return *kod;
    // Qt would abort without a display; say so in one line instead.
    if (!jestEkran()) {
        std::fputs("Zimbrel: no display to open the window on (DISPLAY is not set)\n", stderr);
        return 1;
    }
    Ustawienia& u = ustawienia();
    u = ustawieniaStartu(std::vector<std::string>(argv, argv + argc),
                         platforma::srodowiskoProcesu(), platforma::katalogDomowy(),
                         platforma::pakietZeSciezki(platforma::sciezkaProgramu()),
                         katalogRoboczy());
    // Early, so that a start that takes over or ends before its window says why.
    ustawSciezkeLogu(u.folder + "/zimbrel-start.log");
    wykonajProgram(u);
    // Another start program on this data folder is brought forward; this start ends there.
    platforma::Instancja instancja;
    if (!zajmijFolderDanych(u, instancja)) {
        usunWlasnyZnacznik(u);
        return 0;
    }

    std::vector<std::string> jezyki;
    for (const QString& j : QLocale::system().uiLanguages()) jezyki.push_back(j.toStdString());
    u.poPolsku = wybierzPolski(u, jezyki);
    ustawJezyk(u.poPolsku);
    ustawAdres(u, budowa::adresDomyslny);

    QApplication aplikacja(argc, argv);
    // The desktop entry the installation writes (zimbrel.desktop) is this window's.
    QGuiApplication::setDesktopFileName("zimbrel");
    aplikacja.setQuitOnLastWindowClosed(false);
    ustawZasoby(wczytajZasoby(skalaEkranow()));

    int wynik = 0;
    {
        Program program(std::move(instancja));
        program.uruchom();
        // The icon once the window is on its way: its many sizes are decoded and sent to the
        // X server as a window property, which would hold back the window's first appearance.
        QTimer::singleShot(0, &aplikacja, [&u] {
            QIcon ikona = ikonaAplikacji(u.pakiet);
            if (!ikona.isNull()) QApplication::setWindowIcon(ikona);
        });
        wynik = aplikacja.exec();
        // A run still in progress is not waited for: leave before anything it uses is torn down.
        if (Program::trwaBieg()) ::_exit(wynik);
    }
    return wynik;
}
