/*
 * Drives the start program's window from the first screen to the game's start. Screens report
 * clicks to klik, which installs, checks or plays; a check runs aktualizuj on a worker thread and
 * its result returns through the event loop to pokazWynik, which starts the game, hands over to a
 * new program or shows another screen. Widgets and timers are touched only on the window's thread,
 * while the worker shares the engine and the progress object. The instance lock is released when
 * the game is up, on a hand-over and on quitting, and is taken again if the window has to come
 * back.
 */
#include "start/program.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/nowa_instancja.h"
#include "platform/okna.h"
#include "platform/pliki.h"
#include "platform/proces.h"
#include "shared/blad.h"
#include "shared/log.h"
#include "shared/plik.h"
#include "start/gra_start.h"
#include "start/instalacja.h"
#include "start/jedna_instancja.h"
#include "start/menu_pulpitu.h"
#include "start/ustawienia.h"
#include "start/wymiana.h"
#include "ui/czas.h"
#include "ui/pokaz_ekran.h"
#include "ui/tekst.h"
#include "ui/widok.h"

namespace zimbrel {

// Runs in progress: raised before the thread starts and lowered only after its result is posted,
// so zero means no result is still to be sent.
std::atomic<int> Program::biegi_{0};

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Removes the start marker; a failure means nothing here.
void usunZnacznik() {
    const std::string& plik = ustawienia().plikStartu;
    if (usunNieZwykly(plik)) {
        loguj(tekstUsunietego("program-start"));
    } else {
        std::remove(plik.c_str());
    }
}

// Keeps a started game's process object until this process ends: destroying it would kill the
// game, which outlives the start program. The objects stay reachable, so a leak checker at exit
// does not take them for lost memory.
void zachowaj(std::unique_ptr<QProcess> gra) {
    // On the heap and never deleted, so no destructor runs over the processes at exit.
    static auto* zachowane = new std::vector<QProcess*>();
    if (gra) zachowane->push_back(gra.release());
}

}  // namespace

// A start made by a hand-over begins with bezProgramu_ set, the same state that a failed hand-over
// sets later.
Program::Program(platforma::Instancja instancja)
    : instancja_(std::move(instancja)),
      bezProgramu_(ustawienia().flaga("--po-wymianie")),
      aplikacje_(folderAplikacji(ustawienia().opcja("--cel"), platforma::mozeZapisac,
                                 platforma::katalogDomowy())),
      zrzuty_(ustawienia().srodowisko),
      klikanie_(ustawienia().srodowisko),
      tempo_(ustawienia().srodowisko) {}

Program::~Program() {
    zachowaj(std::move(gra_));
    // Once every run has handed back its result, a thread still unwinding must not race the
    // exit; a run still going is left to the process's end, as the quit does not wait for it.
    polaczWatki();
    watki_.odlacz();
}

void Program::polaczWatki() {
    // Joining during a run would block the window until the update ends, so the threads are left
    // alone then.
    if (trwaBieg()) return;
    watki_.dolacz();
}

void Program::uruchom() {
    const Ustawienia& u = ustawienia();
    ustawSciezkeLogu(u.folder + "/zimbrel-start.log");
    okno_ = zbudujOkno([this] { zakoncz(); });

    // The window comes first; the engine, which reads the installed state (its manifest may be
    // large), is made on the next turn of the event loop, once the window is on its way.
    const bool zainstalowany = czyZainstalowany(u.pakiet, aplikacje_, platforma::katalogDomowy());
    if (zainstalowany) {
        pokazSprawdzanie();
    } else {
        pokaz(ekranInstalacji());
    }
    okno_.okno->show();
    okno_.okno->raise();
    okno_.okno->activateWindow();
    // The marker goes only after the window has had a moment in the event loop; a start that fails
    // before that leaves it behind.
    QTimer::singleShot(tempo_.ms(800), this, [] { usunZnacznik(); });
    // Without an installed bundle only the engine is prepared here; the first run waits for the
    // click that installs.
    QTimer::singleShot(0, this, [this, zainstalowany] {
        silnik();
        if (zainstalowany) zacznijBieg(ustawienia().flaga("--napraw"));
    });
}

// Makes the engine on first use and returns the same one afterwards, so the address and the speed
// limit are read once per process.
Aktualizacja& Program::silnik() {
    if (!a_) {
        const Ustawienia& u = ustawienia();
        std::vector<std::string> adresy{u.opcja("--adres").value_or(u.adresDomyslny)};
        UstawieniaSilnika silnika;
        silnika.siec.najwyzejNaSekunde = najwyzejNaSekunde(u);
        if (silnika.siec.najwyzejNaSekunde > 0) {
            // The limit is kept in bytes, so 250000 is logged as 250 KB/s; zero or less logs
            // nothing.
            loguj("pobieranie najwyżej " + std::to_string(silnika.siec.najwyzejNaSekunde / 1000) +
                  " KB/s");
        }
        a_ = std::make_shared<Aktualizacja>(u.folder, std::move(adresy), u.stalyAdres, &dzialaGra,
                                            std::move(silnika));
    }
    return *a_;
}

void Program::zakoncz() {
    instancja_.zwolnij();
    // Tells the network part to stop, as a run may still be downloading; the engine may not exist
    // yet if the window is closed early.
    if (a_) a_->siec.ustawStop(true);
    // After a hand-over the marker belongs to the new instance and has to stay.
    if (!przekazano_) usunZnacznik();
    QCoreApplication::quit();
}

void Program::zatrzymajZegar() {
    if (zegar_) {
        zegar_->stop();
        zegar_->deleteLater();
    }
    // Cleared so that a second call does nothing; deleteLater lets this be called while the
    // timer's own signal is being handled.
    zegar_ = nullptr;
}

void Program::sprawdz(bool napraw) {
    pokazSprawdzanie();
    zacznijBieg(napraw);
}

void Program::pokazSprawdzanie() {
    Widok& widok = *okno_.widok;
    // A fresh object for each check: an earlier run keeps its own through its shared pointer and
    // cannot move the new bar.
    widok.postep = std::make_shared<Postep>();
    widok.szybkosc = 0;
    probka_.kiedy = 0;
    pokaz(ekranSprawdzania());

    zatrzymajZegar();
    zegar_ = new QTimer(this);
    connect(zegar_, &QTimer::timeout, this, [this] {
        if (odswiezPostep(*okno_.widok, probka_, czasMediow()))
            zrzuty_.zrob(*okno_.widok, "pobieranie");
    });
    zegar_->start(100);
}

// Starts one run on a worker thread. It hands over the progress object currently in the view, so
// the checking screen has to be set up first, as sprawdz and uruchom do.
void Program::zacznijBieg(bool napraw) {
    Aktualizacja& a = silnik();
    okno_.widok->pierwszyRaz = a.numer() == 0;
    const bool zGry = ustawienia().flaga("--z-gry");
    // Copied here, on the window's thread, so the worker does not read a member that may change.
    const bool bezProgramu = bezProgramu_;
    polaczWatki();
    ++biegi_;
    const bool jest = watki_.uruchom(
        [this, a = a_, postep = okno_.widok->postep, zGry, napraw, bezProgramu] {
            if (zGry) {
                // The game that asked for this start may still be closing: up to 100 pauses of 100
                // ms, about 10 seconds. Once it is gone, the remaining turns pass without a pause.
                for (int i = 0; i < 100; ++i) {
                    if (dzialaGra()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
            Stan stan = a->aktualizuj(napraw, bezProgramu, *postep);
            // Queued, because pokazWynik changes widgets and must run on the window's thread.
            QMetaObject::invokeMethod(
                this, [this, stan] { pokazWynik(stan); }, Qt::QueuedConnection);
            --biegi_;
        },
        kStosDuzy);
    if (!jest) {
        // No thread for the run: the player sees a result screen, not a check that never ends.
        --biegi_;
        loguj("brak wątku dla biegu");
        // Queued like a real result, so the caller finishes before the screen changes.
        QMetaObject::invokeMethod(
            this, [this] { pokazWynik(Stan::bladPlikow); }, Qt::QueuedConnection);
    }
}

// Runs on the window's thread at the end of each run. The progress timer is stopped first, since
// whichever screen follows no longer belongs to the check.
void Program::pokazWynik(Stan stan) {
    zatrzymajZegar();
    switch (stan) {
        case Stan::gotowe:
            uruchomGre();
            return;
        case Stan::nowyProgram:
            uruchomNowyProgram();
            return;
        case Stan::brakSieci:
            pokaz(ekranBrakSieci());
            return;
        case Stan::brakSieciAleMozna:
            pokaz(ekranBrakSieciAleMozna());
            return;
        case Stan::graDziala:
            pokaz(ekranGraDziala());
            return;
        case Stan::brakMiejsca:
            pokaz(ekranBrakMiejsca(a_->potrzeba()));
            return;
        case Stan::bladPlikow:
            pokaz(ekranBladPlikow());
            return;
    }
}

void Program::klik(Co co) {
    switch (co) {
        case Co::instaluj:
            zainstaluj();
            return;
        case Co::ponow:
            sprawdz(false);
            return;
        case Co::graj:
            uruchomGre();
            return;
        case Co::napraw:
            sprawdz(true);
            return;
    }
}

// The screen is put into the view before the screenshot and the planned click, as both work on
// what the view then holds.
void Program::pokaz(const Ekran& ekran) {
    pokazEkran(*okno_.okno, *okno_.widok, ekran, [this](Co co) { klik(co); });
    zrzuty_.zrob(*okno_.widok, ekran.tytul);
    klikanie_.zaplanuj(this, *okno_.widok, [this](Co co) { klik(co); });
}

void Program::zajmijPonownie() {
    // Zero waiting time: the window must not freeze if another start has taken the folder
    // meanwhile. The outcome is not examined, so the window comes back either way.
    if (!instancja_.trzyma()) instancja_.zajmij(plikInstancji(ustawienia()), {});
}

void Program::pokazZamknietaGre() {
    zajmijPonownie();
    zatrzymajZegar();
    okno_.okno->show();
    okno_.okno->raise();
    okno_.okno->activateWindow();
    pokaz(ekranZamknietejGry());
}

void Program::zainstaluj() {
    Ustawienia& u = ustawienia();
    const std::string cel = aplikacje_ + "/Zimbrel.app";
    if (auto zainstalowany = kopiujDoAplikacji(
            u.pakiet, aplikacje_, [](const std::string& s) { platforma::usunKwarantanne(s); })) {
        // Later steps read the bundle from the settings, so the game and any new instance are
        // pointed at the installed copy, not at the download.
        u.pakiet = *zainstalowany;
        loguj("instalacja");
        zapiszMenuPulpitu(u, u.pakiet);
        sprawdz(false);
        return;
    }
    // The copy failed but a bundle is already there: go on with that one. The alert appears only
    // when there is none, and leaves the installation screen up for another try.
    if (std::filesystem::exists(cel)) {
        u.pakiet = cel;
        sprawdz(false);
        return;
    }
    QMessageBox alert(okno_.okno.get());
    alert.setText(tekst("Nie udało się zainstalować gry", "The game could not be installed"));
    alert.setInformativeText(tekst("Przeciągnij Zimbrel do folderu Aplikacje i uruchom stamtąd.",
                                   "Drag Zimbrel to the Applications folder and open it there."));
    alert.exec();
}

// Starts the game and sets up two watchers: the finished signal, which reacts to its exit code,
// and a timer that waits for its window. A failed start returns before gra_ is replaced, so an
// earlier game's object is untouched.
void Program::uruchomGre() {
    const Ustawienia& u = ustawienia();
    okno_.widok->postep = std::make_shared<Postep>();
    pokaz(ekranStartuGry());
    zatrzymajZegar();
    zegar_ = new QTimer(this);
    connect(zegar_, &QTimer::timeout, this, [this] { okno_.widok->update(); });
    zegar_->start(100);

    auto gra = std::make_unique<QProcess>();
    gra->setProgram(q(sciezkaGry(silnik().gra)));
    QStringList argumenty;
    for (const auto& arg : argumentyGry(u)) argumenty << q(arg);
    gra->setArguments(argumenty);
    // Starts empty rather than as a copy of this process's environment, so the game gets exactly
    // what srodowiskoGry returns.
    QProcessEnvironment srodowisko;
    for (const auto& [nazwa, wartosc] : srodowiskoGry(u)) srodowisko.insert(q(nazwa), q(wartosc));
    gra->setProcessEnvironment(srodowisko);
    gra->setWorkingDirectory(q(silnik().gra));
    gra->setStandardInputFile(QProcess::nullDevice());
    gra->setStandardOutputFile(QProcess::nullDevice());
    gra->setStandardErrorFile(QProcess::nullDevice());
    gra->start();
    if (!gra->waitForStarted()) {
        loguj("nie można uruchomić gry: " + gra->errorString().toStdString());
        pokazZamknietaGre();
        return;
    }
    QProcess* proces = gra.get();
    connect(proces, &QProcess::finished, this, [this, proces](int kod, QProcess::ExitStatus) {
        // An earlier game's signal is ignored: only the latest process may reopen the window or
        // end the program.
        if (proces == gra_.get()) graZamknieta(kod);
    });
    zachowaj(std::move(gra_));  // an earlier game's process object stays alive with its game
    gra_ = std::move(gra);

    auto* pilnowanie = new QTimer(this);
    // Shared, because the timer goes on using it after this function has returned; 0 means the
    // game's window has not been seen yet.
    auto widziane = std::make_shared<double>(0);
    const double start = czasMediow();
    connect(pilnowanie, &QTimer::timeout, this, [this, pilnowanie, proces, start, widziane] {
        pilnujGry(pilnowanie, proces, start, *widziane);
    });
    pilnowanie->start(300);
}

// Called every 300 ms in two phases: first wait for the game's window and hide ours, then stay a
// little longer to catch an early exit before quitting.
void Program::pilnujGry(QTimer* pilnowanie, QProcess* gra, double start, double& widziane) {
    const double teraz = czasMediow();
    // The game has ended; graZamknieta decides what follows, so only the watching stops here.
    if (gra->state() != QProcess::Running) {
        pilnowanie->stop();
        pilnowanie->deleteLater();
        return;
    }
    if (widziane == 0) {
        const auto pid = static_cast<std::int32_t>(gra->processId());
        bool znalezione = false;
        for (const auto& okno : platforma::oknaNaEkranie()) {
            if (oknoGry(okno, pid)) {
                znalezione = true;
                break;
            }
        }
        // After 90 seconds, as tempo_ counts them, the game is taken to be up even with no window
        // found, so the start screen does not stay for ever.
        if (!znalezione && tempo_.ile(teraz - start) > 90) znalezione = true;
        if (znalezione) {
            widziane = teraz;
            zatrzymajZegar();
            // The game is up: a start from now on is a start of its own, not this one again.
            instancja_.zwolnij();
            okno_.okno->hide();
            platforma::aktywujOknoProcesu(pid);
        }
    }
    // Taking the count unchanged, a window seen at second 12 ends this program at the first tick
    // after second 18. If the game fails in between, this process is still there to show it.
    if (widziane > 0 && tempo_.ile(teraz - widziane) > 6) {
        pilnowanie->stop();
        pilnowanie->deleteLater();
        zakoncz();
    }
}

void Program::graZamknieta(int kod) {
    loguj("gra zamknięta po starcie, kod " + std::to_string(kod));
    if (kod != 0) {
        // The window was hidden and the lock released if the game had been seen, so this path
        // restores both; exit code 0 counts as an ordinary quit.
        pokazZamknietaGre();
    } else {
        zakoncz();
    }
}

void Program::uruchomNowyProgram() {
    const Ustawienia& u = ustawienia();
    // The new instance writes its own marker before it takes over; removing ours first and
    // never again after a successful hand-over keeps the guard for the new program's first start.
    usunZnacznik();
    instancja_.zwolnij();  // the new instance takes the data folder over
    // The data folder is free by now, so the new instance can claim it as soon as it starts.
    auto otwarcie = platforma::otworzNowaInstancje(u.pakiet + "/Contents/MacOS/Zimbrel",
                                                   argumentyNowejInstancji(u.argumenty),
                                                   srodowiskoNowejInstancji(u.srodowisko));
    QTimer::singleShot(0, this, [this, otwarcie] {
        if (otwarcie) {
            // Set before zakoncz, which would otherwise remove the new instance's marker.
            przekazano_ = true;
            zakoncz();
            return;
        }
        loguj(std::string("nie można uruchomić nowej wersji: ") +
              std::strerror(otwarcie.blad().errnoBledu));
        zajmijPonownie();
        // From now on runs pass this to aktualizuj, as they do after a hand-over. It has to be set
        // before sprawdz, which copies it for the next run.
        bezProgramu_ = true;
        sprawdz(false);
    });
}

}  // namespace zimbrel
