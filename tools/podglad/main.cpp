// Shows any screen of the start program, or paints it into a PNG, without the controller.
//
//   zimbrel-podglad [--po-polsku | --po-angielsku] [--ekran NAZWA] [--potrzeba BAJTY]
//                   [--faza A --zrobione B --razem C] [--ulamek F] [--szybkosc B/S]
//                   [--pierwszy-raz]
//                   [--czas SEKUNDY] [--nad] [--fokus N] [--png PLIK [--skala K]] [--uklad]
//
// NAZWA: instalacja, sprawdzanie, start, brakSieci, brakSieciAleMozna, graDziala, brakMiejsca,
// bladPlikow, zamknietaGra. --ulamek F fills the bar to F (phase 3 unless --faza says otherwise).
// --czas fixes the clock of the sweeping segment, --nad puts the mouse
// over the main button, --fokus gives button N (from 0) the keyboard focus. --uklad prints the
// fonts, the picture and the button frames, one per line.
#include <QApplication>
#include <QEnterEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/proces.h"
#include "start/pomoc.h"
#include "start/ustawienia.h"
#include "ui/ekrany.h"
#include "ui/guzik.h"
#include "ui/jezyk.h"
#include "ui/okno.h"
#include "ui/pokaz_ekran.h"
#include "ui/widok.h"
#include "ui/zasoby.h"

namespace zimbrel {
namespace {

std::optional<Ekran> ekranONazwie(const std::string& nazwa, std::int64_t potrzeba) {
    const std::map<std::string, Ekran (*)()> ekrany = {
        {"instalacja", ekranInstalacji},
        {"sprawdzanie", ekranSprawdzania},
        {"start", ekranStartuGry},
        {"brakSieci", ekranBrakSieci},
        {"brakSieciAleMozna", ekranBrakSieciAleMozna},
        {"graDziala", ekranGraDziala},
        {"bladPlikow", ekranBladPlikow},
        {"zamknietaGra", ekranZamknietejGry},
    };
    if (nazwa == "brakMiejsca") return ekranBrakMiejsca(potrzeba);
    auto it = ekrany.find(nazwa);
    if (it == ekrany.end()) return std::nullopt;
    return it->second();
}

const char* nazwaCo(Co co) {
    switch (co) {
        case Co::instaluj:
            return "instaluj";
        case Co::ponow:
            return "ponow";
        case Co::graj:
            return "graj";
        case Co::napraw:
            return "napraw";
    }
    return "?";
}

void opiszCzcionke(const char* jaka, const QFont& f, const QWidget* w) {
    QFontInfo info(f);
    std::printf("czcionka %s: %s | %.2f\n", jaka, qPrintable(info.family()),
                QFontMetricsF(f, w).ascent() + QFontMetricsF(f, w).descent());
}

// The option's value as a number; `domyslna` when absent (an unreadable value reads as 0).
std::int64_t liczba(const Ustawienia& u, const char* klucz, std::int64_t domyslna) {
    auto v = u.opcja(klucz);
    return v ? std::strtoll(v->c_str(), nullptr, 10) : domyslna;
}

double ulamek(const Ustawienia& u, const char* klucz, double domyslna) {
    auto v = u.opcja(klucz);
    return v ? std::strtod(v->c_str(), nullptr) : domyslna;
}

constexpr char pomoc[] =
    "usage: zimbrel-podglad [--po-polsku | --po-angielsku] [--ekran NAZWA]\n"
    "                       [--potrzeba BAJTY] [--faza A --zrobione B --razem C]\n"
    "                       [--ulamek F] [--szybkosc B/S] [--pierwszy-raz]\n"
    "                       [--czas SEKUNDY] [--nad] [--fokus N]\n"
    "                       [--png PLIK [--skala K]] [--uklad]\n"
    "\n"
    "Shows one screen of the start program, or paints it into a PNG, without the\n"
    "controller. NAZWA: instalacja, sprawdzanie, start, brakSieci, brakSieciAleMozna,\n"
    "graDziala, brakMiejsca, bladPlikow, zamknietaGra.\n";

}  // namespace
}  // namespace zimbrel

int main(int argc, char** argv) {
    using namespace zimbrel;
    // Answered before Qt starts, so that neither needs a display.
    if (auto kod = pomocLubWersja(argc, argv, pomoc, "zimbrel-podglad", ZIMBREL_WERSJA))
        return *kod;
    QApplication aplikacja(argc, argv);

    std::vector<std::string> argumenty(argv, argv + argc);
    Ustawienia& u = ustawienia();
    u = ustawieniaStartu(argumenty, platforma::srodowiskoProcesu(), platforma::katalogDomowy(),
                         platforma::pakietZeSciezki(platforma::sciezkaProgramu()),
                         std::filesystem::current_path().string());
    std::vector<std::string> jezyki;
    for (const QString& j : QLocale().uiLanguages()) jezyki.push_back(j.toStdString());
    u.poPolsku = wybierzPolski(u, jezyki);
    ustawJezyk(u.poPolsku);
    ustawZasoby(wczytajZasoby(std::nullopt));

    auto ekran =
        ekranONazwie(u.opcja("--ekran").value_or("sprawdzanie"), liczba(u, "--potrzeba", 1572864));
    if (!ekran) {
        std::fprintf(stderr, "zimbrel-podglad: unknown screen\n");
        return 2;
    }

    OknoProgramu o = zbudujOkno([] { QCoreApplication::quit(); });
    o.okno->setWindowIcon(ikonaAplikacji(u.pakiet));
    pokazEkran(*o.okno, *o.widok, *ekran, [](Co co) {
        std::printf("klik: %s\n", nazwaCo(co));
        std::fflush(stdout);
    });
    if (u.opcja("--ulamek")) {
        o.widok->postep->etap(liczba(u, "--faza", 3), 1000000);
        o.widok->postep->ustawB(std::int64_t(ulamek(u, "--ulamek", 0) * 1000000));
    } else {
        o.widok->postep->etap(liczba(u, "--faza", 0), liczba(u, "--razem", 0));
        o.widok->postep->ustawB(liczba(u, "--zrobione", 0));
    }
    o.widok->pierwszyRaz = u.flaga("--pierwszy-raz");
    o.widok->szybkosc = ulamek(u, "--szybkosc", 0);
    if (u.opcja("--czas")) {
        double czas = ulamek(u, "--czas", 0);
        o.widok->czas = [czas] { return czas; };
    }

    o.okno->show();
    if (u.flaga("--nad") && !o.widok->guziki.empty()) {
        QEnterEvent wejscie(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(o.widok->guziki.front(), &wejscie);
    }
    if (auto n = u.opcja("--fokus")) {
        auto i = static_cast<std::size_t>(std::strtoull(n->c_str(), nullptr, 10));
        if (i < o.widok->guziki.size()) o.widok->guziki[i]->setFocus(Qt::TabFocusReason);
    }
    QApplication::processEvents();

    bool koniec = false;
    if (u.flaga("--uklad")) {
        const Zasoby& z = zasoby();
        opiszCzcionke("tytulu", z.czcionkaTytulu, o.widok);
        opiszCzcionke("opisu", z.czcionkaOpisu, o.widok);
        opiszCzcionke("guzika", z.czcionkaGuzika, o.widok);
        std::printf("obraz: %dx%d\n", z.obrazTla.width(), z.obrazTla.height());
        for (Guzik* g : o.widok->guziki) {
            QRect r = g->geometry();
            std::printf("guzik: %d %d %d %d | %.3f | %s\n", r.x(), r.y(), r.width(), r.height(),
                        g->szerokoscEtykiety(), qPrintable(g->text()));
        }
        koniec = true;
    }
    if (auto png = u.opcja("--png")) {
        double skala = std::clamp(ulamek(u, "--skala", 1.0), 0.25, 4.0);
        QImage obraz(QSize(800, 500) * skala, QImage::Format_ARGB32_Premultiplied);
        obraz.setDevicePixelRatio(skala);
        o.widok->render(&obraz);
        if (!obraz.save(QString::fromStdString(*png), "PNG")) {
            std::fprintf(stderr, "zimbrel-podglad: cannot write %s\n", png->c_str());
            return 1;
        }
        koniec = true;
    }
    if (koniec) return 0;
    return QApplication::exec();
}
