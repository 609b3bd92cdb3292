// Every screen the start program shows, in the language of the settings.
#pragma once

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "ui/co.h"

namespace zimbrel {

struct Ekran {
    QString tytul;
    QString opis;                                // may be empty
    std::vector<std::pair<Co, QString>> guziki;  // main button first
    bool pasek = false;                          // the progress bar is shown
};

Ekran ekranInstalacji();         // outside an Applications folder
Ekran ekranSprawdzania();        // during every check or repair run
Ekran ekranStartuGry();          // while the game is being started
Ekran ekranBrakSieci();          // no server answered
Ekran ekranBrakSieciAleMozna();  // no server answered, an installed release can be played
Ekran ekranGraDziala();          // files must change but the game is running
// Not enough free space: `potrzeba` bytes are still needed, shown in whole MB (rounded down).
Ekran ekranBrakMiejsca(std::int64_t potrzeba);
Ekran ekranBladPlikow();     // game files could not be written
Ekran ekranZamknietejGry();  // the game ended right after starting

}  // namespace zimbrel
