// The application controller: launch, check runs on a background thread, result screens,
// buttons, the game start and watch, installation, hand-over and termination.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/aktualizacja.h"
#include "platform/instancja.h"
#include "shared/watki.h"
#include "ui/co.h"
#include "ui/ekrany.h"
#include "ui/klikanie.h"
#include "ui/odswiez.h"
#include "ui/okno.h"
#include "ui/tempo.h"
#include "ui/zrzuty.h"

namespace zimbrel {

class Program : public QObject {
  public:
    // Reads "--po-wymianie", "--cel" and the test hooks' variables from the settings. Holds
    // `instancja`, the claim on the data folder, until the game's window appears, a new instance
    // takes over, or the program ends.
    explicit Program(platforma::Instancja instancja);
    ~Program() override;

    // Launch: log path, window with the Checking or the Install screen, then the engine and,
    // when installed, the check run; the start marker is removed 0.8 s later.
    void uruchom();

    // Termination: raises the engine's stop flag, removes the start marker (unless a new
    // instance took over), and quits the event loop without waiting for the run.
    void zakoncz();

    // True while a run thread has not yet handed back its result. The process must then end
    // without destroying the program (the thread still uses it).
    static bool trwaBieg() { return biegi_.load() > 0; }

  private:
    // A check run: the Checking screen, then the run on its own thread.
    void sprawdz(bool napraw);
    // The Checking screen with a fresh progress and its refresh timer.
    void pokazSprawdzanie();
    // Starts a run on its own thread; its result comes back to `pokazWynik`.
    void zacznijBieg(bool napraw);
    // The engine, made on first use (it reads the installed state).
    Aktualizacja& silnik();
    void pokazWynik(Stan stan);
    void klik(Co co);
    void pokaz(const Ekran& ekran);
    void pokazZamknietaGre();
    void zainstaluj();
    void uruchomGre();
    void pilnujGry(QTimer* pilnowanie, QProcess* gra, double start, double& widziane);
    void graZamknieta(int kod);
    void uruchomNowyProgram();
    void zatrzymajZegar();
    // Joins the run threads once none is still running; does nothing while one is.
    void polaczWatki();

    // Claims the data folder again when the window comes back after it was let go.
    void zajmijPonownie();

    platforma::Instancja instancja_;
    OknoProgramu okno_;
    std::shared_ptr<Aktualizacja> a_;
    QPointer<QTimer> zegar_;
    std::unique_ptr<QProcess> gra_;
    Probka probka_;
    bool bezProgramu_;
    bool przekazano_ = false;
    const std::string aplikacje_;
    const Zrzuty zrzuty_;
    const Klikanie klikanie_;
    const Tempo tempo_;
    // Run threads that have not been joined; a thread is joined only once it has handed back
    // its result, so joining waits for its last few instructions, never for a run.
    GrupaWatkow watki_;

    static std::atomic<int> biegi_;
};

}  // namespace zimbrel
