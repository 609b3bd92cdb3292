/*
 * Counts the cores in the scheduler's affinity mask; failing that, asks hardware_concurrency,
 * whose 0 for unknown becomes 1.
 */
#include "platform/rdzenie.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace zimbrel::platforma {

std::size_t rdzenie() {
    cpu_set_t zbior;
    CPU_ZERO(&zbior);
    if (::sched_getaffinity(0, sizeof zbior, &zbior) == 0 && CPU_COUNT(&zbior) > 0) {
        return static_cast<std::size_t>(CPU_COUNT(&zbior));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace zimbrel::platforma
