// What a button does when it is pressed.
#pragma once

namespace zimbrel {

// Install into Applications, run an ordinary check again, start the game, run a repair.
enum class Co { instaluj, ponow, graj, napraw };

}  // namespace zimbrel
