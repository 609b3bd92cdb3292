// The update engine: one folder of game files kept equal to the current release.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/przebieg.h"
#include "engine/slad.h"
#include "engine/stan.h"
#include "engine/zapis_stanu.h"
#include "release/siec.h"
#include "release/spis.h"
#include "release/wydanie.h"
#include "shared/postep.h"

namespace zimbrel {

// What the engine asks of its surroundings; the defaults are the real system's. Tests and
// diagnostics may replace any of them.
struct UstawieniaSilnika {
    UstawieniaSieci siec;
    // Bytes free on the volume holding a path, or nothing; default platforma::wolneMiejsce.
    std::function<std::optional<std::int64_t>(const std::string&)> wolneMiejsce;
    // The running start program's executable; empty: platforma::sciezkaProgramu().
    std::string wlasnyProgram;
};

// One per start-program process; serves every run of it, one run at a time. The installed
// release (`numer`, `spisTekst`, `spis`, `slady`) is read from the state files at construction
// and replaced only by a successful state save.
class Aktualizacja {
  public:
    // `folder` is the base folder B, without a trailing slash: the game lives in B + "/gra/",
    // a newer start program in B + "/program". `adresy` are the configured server addresses;
    // with `stalyAdres` the addresses remembered in the state file are ignored. `graDziala`
    // answers whether the game is running; it is asked before any game file is rewritten.
    // Reads the state files; a missing or unusable state leaves `numer` 0.
    Aktualizacja(const std::string& folder, std::vector<std::string> adresy, bool stalyAdres,
                 std::function<bool()> graDziala, UstawieniaSilnika ustawienia = {});
    Aktualizacja(const Aktualizacja&) = delete;
    Aktualizacja& operator=(const Aktualizacja&) = delete;

    // One check, update or repair. `napraw` verifies every file by its digest and lets a run
    // without network repair from local data; `bezProgramu` skips the start-program check.
    // Writes the phase, amount and total into `postep`. Blocking; never on the main thread.
    // The stop flag of `siec` ends it early (with brakSieci where it was looking). One run at a
    // time per base folder: a run waits for another process's run to end (brakSieci when
    // stopped while waiting), then reads the state files again when that run changed them.
    Stan aktualizuj(bool napraw, bool bezProgramu, Postep& postep);

    const std::string gra;      // B + "/gra/"
    const std::string program;  // B + "/program"
    const std::string blokada;  // B + "/.blokada", locked for the whole of a run
    const std::string wydania;  // B + "/.wydanie", the highest release number ever accepted
    Siec siec;                  // the controller raises its stop flag at termination

    // The installed release number; 0: nothing installed is recorded.
    std::int64_t numer() const { return zainstalowane_.numer; }
    // The free space a run found necessary; set only on the way to brakMiejsca.
    std::int64_t potrzeba() const { return potrzeba_; }
    const std::vector<std::string>& adresy() const { return adresy_; }
    // The exact bytes of the installed manifest, as ".spis" holds them; empty with none.
    std::string spisTekst() const;
    // The digest text of the installed manifest, computed when it was read or saved.
    const std::string& skrotSpisu() const { return zainstalowane_.skrot; }
    // True when a manifest is installed.
    bool maSpis() const { return zainstalowane_.jest; }
    // The installed manifest and its fingerprints, read from the state files when first asked.
    const Spis& spis() const;
    const Slady& slady() const;

    // The quick check: true when every file of the installed manifest has a fingerprint and its
    // file's current fingerprint equals it. Reads metadata only, files side by side on all
    // cores; an empty manifest passes. Walks the state files themselves unless they are loaded.
    bool sladyZgodne() const;

    // Saves the state: fingerprints every file of `mapa` from `slady` (taken when its bytes
    // were verified or placed) or, without it, from the file now (false, with nothing written,
    // when one is missing or not a regular file), deletes ".stan", writes `tekst` to ".spis"
    // and then the new ".stan", both atomically. True when both were written; the
    // installed-release fields then describe the new state.
    bool zapiszStan(const std::string& tekst, const Spis& mapa, std::int64_t numer,
                    const std::vector<std::string>& adresy, const Slady* slady = nullptr);

  private:
    // The run itself, under the lock.
    Stan uruchom(bool napraw, bool bezProgramu, Postep& postep);
    // The end of a run that cannot reach the server: brakSieciAleMozna when an installed
    // release passes the quick check, else brakSieci.
    Stan bezSieci() const;
    // The installed release as the target, under the number `numerCelu`.
    Cel celZainstalowany(std::int64_t numerCelu) const;
    // Planning and verification, then rebuild, commit and the state save, for the chosen target.
    Stan planujIOdbuduj(Przebieg& przebieg, bool napraw, Postep& postep);
    // Loads the installed manifest and fingerprints when they are not loaded yet.
    void zaladujPelne() const;
    // The state save with the manifest bytes from `zrodlo`.
    bool zapisz(const ZrodloSpisu& zrodlo, const Spis& mapa, std::int64_t numer,
                const std::vector<std::string>& adresy, const ZnaneSlady* znane);

    std::int64_t potrzeba_ = 0;
    std::function<bool()> graDziala_;
    std::vector<std::string> adresy_;
    ZnakStanu znak_;                       // the state files as this process last read or left them
    mutable Zainstalowane zainstalowane_;  // loaded in full on first need
    bool stalyAdres_;
    UstawieniaSilnika ustawienia_;
};

}  // namespace zimbrel
