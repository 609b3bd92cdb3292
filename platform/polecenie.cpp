/*
 * Spawns a program, waits for it and folds its end into one number; a failure to start or to wait
 * comes back as a Blad naming the program.
 */
#include "platform/polecenie.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace zimbrel::platforma {

Wynik<int> uruchomPolecenie(const std::vector<std::string>& argumenty) {
    if (argumenty.empty()) return Blad{Czynnosc::uruchomienie, EINVAL};
    std::vector<char*> argv;
    argv.reserve(argumenty.size() + 1);
    // The pointers borrow the strings of argumenty, which outlives the call.
    for (const auto& a : argumenty) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t akcje;
    posix_spawn_file_actions_init(&akcje);
    posix_spawn_file_actions_addopen(&akcje, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    // posix_spawnp returns the error number instead of setting errno.
    const int blad = ::posix_spawnp(&pid, argv[0], &akcje, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&akcje);
    if (blad != 0) return Blad{Czynnosc::uruchomienie, blad, argumenty[0]};
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return bladSystemu(Czynnosc::uruchomienie, argumenty[0]);
    }
    // A program killed by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace zimbrel::platforma
