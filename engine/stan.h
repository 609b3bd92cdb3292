// The result of one update run, as the controller turns it into a screen.
#pragma once

#include <string_view>

namespace zimbrel {

// Raw values follow the declaration order.
enum class Stan : int {
    gotowe = 0,             // the game folder matches the target manifest; the game may start
    nowyProgram = 1,        // a verified newer start program waits at `program`
    brakSieci = 2,          // the server did not give what was needed, or the run was stopped
    brakSieciAleMozna = 3,  // the server was not reachable, the installed files are intact
    graDziala = 4,          // game files must be rewritten but the game is running
    brakMiejsca = 5,        // not enough free space; the engine's `potrzeba` holds the need
    bladPlikow = 6,         // a game file or the state could not be written, or a bad manifest
};

// The value's name as written in the code ("gotowe", "brakSieci"...).
constexpr std::string_view nazwaStanu(Stan s) {
    switch (s) {
        case Stan::gotowe:
            return "gotowe";
        case Stan::nowyProgram:
            return "nowyProgram";
        case Stan::brakSieci:
            return "brakSieci";
        case Stan::brakSieciAleMozna:
            return "brakSieciAleMozna";
        case Stan::graDziala:
            return "graDziala";
        case Stan::brakMiejsca:
            return "brakMiejsca";
        case Stan::bladPlikow:
            return "bladPlikow";
    }
    return "?";
}

}  // namespace zimbrel
