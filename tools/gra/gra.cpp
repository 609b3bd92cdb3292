// The demo game: shows what the start program gave it, appends that to a report file, and
// behaves as the tests ask. Read from its environment (the start program passes a fixed
// argument list):
//   ZIMBREL_GRA_TRYB     "zwykly" or unset: the window (640×400) until closed or the time is up;
//                        "waski": the same with a window only 300 wide;
//                        "blad": exit at once with status 1; "koniec": exit at once with 0;
//                        "wroc": open the start program again with "--z-gry", then exit with 0
//                        (2 when it could not be opened).
//   ZIMBREL_GRA_CZAS     seconds until the window closes itself and the game exits with 0.
//   ZIMBREL_GRA_OKNO_PO  seconds the game takes before it shows its window (unset: none).
//   ZIMBREL_GRA_RAPORT   a file to which every start appends one line of JSON: "pid", "tryb",
//                        "program" (argv[0]), "argumenty" (the rest of argv), "srodowisko" (every
//                        ZIMBREL_ variable), "folder" (working folder), "wejscie", "wyjscie",
//                        "bledy" (where the standard streams lead).
//   ZIMBREL_GRA_TRYB_PO  the mode the game opened by "wroc" gets (unset: the ordinary one).
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/nowa_instancja.h"
#include "platform/proces.h"

namespace zimbrel::gra {
namespace {

using Zmienne = std::map<std::string, std::string>;

// What the game was started with.
struct Start {
    std::vector<std::string> argv;
    Zmienne zmienne;  // the ZIMBREL_ variables only
    std::string folder;
    std::string tryb;
};

QString q(const std::string& tekst) {
    return QString::fromStdString(tekst);
}

std::string dokad(int fd) {
    std::error_code e;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), e).string();
}

void dopiszRaport(const Start& s, const std::string& plik) {
    QJsonArray argumenty;
    for (std::size_t i = 1; i < s.argv.size(); ++i) argumenty.append(q(s.argv[i]));
    QJsonObject zmienne;
    for (const auto& [nazwa, wartosc] : s.zmienne) zmienne[q(nazwa)] = q(wartosc);
    QJsonObject raport{{"pid", static_cast<qint64>(QCoreApplication::applicationPid())},
                       {"tryb", q(s.tryb)},
                       {"program", q(s.argv.empty() ? std::string() : s.argv[0])},
                       {"argumenty", argumenty},
                       {"srodowisko", zmienne},
                       {"folder", q(s.folder)},
                       {"wejscie", q(dokad(0))},
                       {"wyjscie", q(dokad(1))},
                       {"bledy", q(dokad(2))}};
    QFile f(q(plik));
    // One unbuffered write per line, so starts that overlap never mix their lines.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return;
    f.write(QJsonDocument(raport).toJson(QJsonDocument::Compact) + '\n');
}

// Opens the start program named by ZIMBREL_PROGRAM (a bundle) with its own options from
// ZIMBREL_OPCJE (all lines but the first, its executable path) and "--z-gry".
bool wroc(const Start& s) {
    auto pakiet = s.zmienne.find("ZIMBREL_PROGRAM");
    if (pakiet == s.zmienne.end()) return false;
    std::string program = pakiet->second + "/Contents/MacOS/Zimbrel";
    if (!std::filesystem::exists(program)) program = pakiet->second + "/Zimbrel";

    std::vector<std::string> argumenty;
    if (auto opcje = s.zmienne.find("ZIMBREL_OPCJE"); opcje != s.zmienne.end()) {
        std::string_view reszta = opcje->second;
        for (bool pierwsza = true;; pierwsza = false) {
            auto lf = reszta.find('\n');
            if (!pierwsza) argumenty.emplace_back(reszta.substr(0, lf));
            if (lf == std::string_view::npos) break;
            reszta.remove_prefix(lf + 1);
        }
    }
    argumenty.emplace_back("--z-gry");

    // The start program sets what it gives the game itself; the rest travels on.
    Zmienne zmienne = s.zmienne;
    for (const char* nazwa : {"ZIMBREL_PROGRAM", "ZIMBREL_OPCJE", "ZIMBREL_JEZYK_KOMPUTERA",
                              "ZIMBREL_PAKIET", "ZIMBREL_GRA_TRYB", "ZIMBREL_GRA_TRYB_PO"}) {
        zmienne.erase(nazwa);
    }
    if (auto po = s.zmienne.find("ZIMBREL_GRA_TRYB_PO"); po != s.zmienne.end()) {
        zmienne["ZIMBREL_GRA_TRYB"] = po->second;
    }
    return static_cast<bool>(platforma::otworzNowaInstancje(program, argumenty, zmienne));
}

QString opis(const Start& s) {
    QString t = "Zimbrel — gra demonstracyjna\n\nArgumenty:\n";
    for (std::size_t i = 1; i < s.argv.size(); ++i) t += "  " + q(s.argv[i]) + "\n";
    t += "\nZmienne:\n";
    for (const auto& [nazwa, wartosc] : s.zmienne) {
        t += "  " + q(nazwa) + " = " + q(wartosc).replace('\n', "\n      ") + "\n";
    }
    t += "\nFolder roboczy: " + q(s.folder) + "\n";
    return t;
}

int graj(int argc, char** argv, const Start& s) {
    QApplication aplikacja(argc, argv);
    QWidget okno;
    okno.setWindowTitle("ZimbrelGra");
    auto* uklad = new QVBoxLayout(&okno);
    auto* tekst = new QPlainTextEdit(opis(s));
    tekst->setReadOnly(true);
    uklad->addWidget(tekst);
    if (s.tryb == "waski") {
        okno.setFixedSize(300, 200);
    } else {
        okno.resize(640, 400);
    }
    double zwloka = 0;
    if (auto po = s.zmienne.find("ZIMBREL_GRA_OKNO_PO"); po != s.zmienne.end()) {
        bool liczba = false;
        zwloka = std::max(0.0, q(po->second).toDouble(&liczba));
        if (!liczba) zwloka = 0;
    }
    QTimer::singleShot(static_cast<int>(zwloka * 1000), &okno, [&okno] { okno.show(); });
    if (auto czas = s.zmienne.find("ZIMBREL_GRA_CZAS"); czas != s.zmienne.end()) {
        bool liczba = false;
        double sekundy = q(czas->second).toDouble(&liczba);
        if (liczba && sekundy >= 0) {
            QTimer::singleShot(static_cast<int>(sekundy * 1000), &aplikacja, &QApplication::quit);
        }
    }
    aplikacja.exec();
    return 0;
}

}  // namespace
}  // namespace zimbrel::gra

int main(int argc, char** argv) {
    using namespace zimbrel::gra;
    Start s;
    s.argv.assign(argv, argv + argc);  // before Qt takes its own options out
    for (const auto& [nazwa, wartosc] : zimbrel::platforma::srodowiskoProcesu()) {
        if (nazwa.starts_with("ZIMBREL_")) s.zmienne.emplace(nazwa, wartosc);
    }
    std::error_code e;
    s.folder = std::filesystem::current_path(e).string();
    if (auto t = s.zmienne.find("ZIMBREL_GRA_TRYB"); t != s.zmienne.end()) s.tryb = t->second;
    if (auto r = s.zmienne.find("ZIMBREL_GRA_RAPORT"); r != s.zmienne.end()) {
        dopiszRaport(s, r->second);
    }
    if (s.tryb == "blad") return 1;
    if (s.tryb == "koniec") return 0;
    if (s.tryb == "wroc") return wroc(s) ? 0 : 2;
    return graj(argc, argv, s);
}
