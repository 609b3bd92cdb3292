// A test process that sees only the processes it starts: whether the game runs is asked of every
// process in sight, and a game that other work on the machine runs is not the test's game.
#pragma once

namespace zimbrel::testy {

// Goes on in a PID namespace and a /proc of its own, where the process that returns is the only
// one besides a reaper that ends everything left once it ends. The calling process waits and
// exits with the test's status. Call it first in main, before any thread starts. Where that
// cannot be made (not root, no namespaces) it returns in the calling process and says why on
// stderr.
void wlasneProcesy();

}  // namespace zimbrel::testy
