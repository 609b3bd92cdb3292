#include "tests/wspolne/wlasne_procesy.h"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zimbrel::testy {
namespace {

// Set inside the namespace, so that a test that starts its own binary again does not nest.
constexpr const char* kZnacznik = "TESTY_WLASNE_PROCESY";

// The exit status of a child that ended with `status`, as a shell gives it.
int kod(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void niemozliwe(const char* co) {
    std::fprintf(stderr, "tests: %s (%s); this test sees every process of the machine\n", co,
                 std::strerror(errno));
}

}  // namespace

void wlasneProcesy() {
    if (std::getenv(kZnacznik)) return;
    if (::geteuid() != 0) {
        errno = EPERM;
        niemozliwe("no PID namespace without root");
        return;
    }
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) {
        niemozliwe("no PID namespace");
        return;
    }
    const pid_t reaper = ::fork();
    if (reaper < 0) {
        niemozliwe("no process for the namespace");
        return;
    }
    if (reaper > 0) {
        int status = 0;
        while (::waitpid(reaper, &status, 0) < 0 && errno == EINTR) {
        }
        std::_Exit(kod(status));
    }
    // Process 1 of the namespace: it ends when its parent does, and everything in the namespace
    // ends with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        std::fprintf(stderr, "tests: no /proc of its own (%s)\n", std::strerror(errno));
        std::_Exit(70);
    }
    const pid_t test = ::fork();
    if (test < 0) std::_Exit(71);
    if (test == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::setenv(kZnacznik, "1", 1);
        return;
    }
    // Reaps every process left to it until the test ends.
    for (;;) {
        int status = 0;
        const pid_t p = ::wait(&status);
        if (p == test) std::_Exit(kod(status));
        if (p < 0 && errno != EINTR) std::_Exit(72);
    }
}

}  // namespace zimbrel::testy
