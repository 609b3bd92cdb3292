/*
 * Checks the launching of detached programs with real processes. The environment is first examined
 * on its own; then a shell is launched whose script writes what it sees of itself to a report
 * file, which the test waits for and takes apart line by line; last come launches that must fail
 * with a given errno. The tests alter process-wide state such as the environment and signal
 * handling, and undo it before the assertions on the results. The waitpid(-1) checks hold only
 * while the test process has no other children.
 */
#include "platform/nowa_instancja.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel::platforma {
namespace {

// Reads `plik` once it exists, waiting up to 10 s.
std::string czekajNaPlik(const std::string& plik) {
    auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(plik) && std::chrono::steady_clock::now() < koniec) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Read even after a timeout; the caller treats a report without lines as a failure.
    return testy::czytajPlik(plik);
}

std::vector<std::string> linie(const std::string& tekst) {
    std::vector<std::string> wynik;
    std::istringstream we(tekst);
    // An empty text gives no lines at all, which is how a missing report shows up.
    for (std::string l; std::getline(we, l);) wynik.push_back(l);
    return wynik;
}

bool ma(const std::vector<std::string>& w, const std::string& l) {
    return std::find(w.begin(), w.end(), l) != w.end();
}

TEST(NowaInstancjaTest, EnvironmentOfNewProgram) {
    ::setenv("ZIMBREL_PAKIET", "/A/Zimbrel.app", 1);
    ::setenv("ZIMBREL_STARE", "1", 1);
    ::setenv("ZIMBREL_ZRZUTY", "/stare", 1);
    ::setenv("NIE_ZIMBREL_", "zostaje", 1);
    // ZIMBREL_ZRZUTY is both inherited and passed in, so the result must hold "/z" and not
    // "/stare".
    auto s = srodowiskoNowegoProgramu({{"ZIMBREL_ZRZUTY", "/z"}, {"ZIMBREL_X", ""}});
    ::unsetenv("ZIMBREL_PAKIET");
    ::unsetenv("ZIMBREL_STARE");
    ::unsetenv("ZIMBREL_ZRZUTY");
    ::unsetenv("NIE_ZIMBREL_");
    EXPECT_EQ(s.count("ZIMBREL_PAKIET"), 0u);
    EXPECT_EQ(s.count("ZIMBREL_STARE"), 0u);
    EXPECT_EQ(s["ZIMBREL_ZRZUTY"], "/z");
    // count() tells a variable with an empty value from an absent one; operator[] would insert an
    // empty string and hide the difference.
    EXPECT_EQ(s.count("ZIMBREL_X"), 1u);
    EXPECT_EQ(s["NIE_ZIMBREL_"], "zostaje");
    EXPECT_EQ(s["PATH"], ::getenv("PATH") ? ::getenv("PATH") : "");
}

// The new program reports, from inside, how it was started.
TEST(NowaInstancjaTest, StartsDetachedInOwnSession) {
    testy::FolderTymczasowy folder;
    std::string raport = folder / "raport";
    std::string wyciek = folder / "wyciek";
    int otwarty = ::open(wyciek.c_str(), O_CREAT | O_WRONLY, 0600);  // inheritable
    ASSERT_GE(otwarty, 0);
    ::setenv("ZIMBREL_STARE", "1", 1);
    // A blocked SIGUSR1 and an ignored SIGUSR2 both survive fork and exec, so the zero masks
    // expected in the report show that the launch reset them.
    sigset_t maska, dawna;
    ::sigemptyset(&maska);
    ::sigaddset(&maska, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &maska, &dawna);
    auto dawnyUsr2 = ::signal(SIGUSR2, SIG_IGN);

    // The script takes the report's path from $1 and shifts it away. It reads the links of
    // descriptors 0 to 2 before the braces redirect its output, and renames the finished file into
    // place so that the waiting test cannot read half a report.
    const char* skrypt =
        // The signal masks first, with builtins only: the shell blocks signals of its own
        // around the commands it forks.
        "r=$1; shift; while read -r k v; do case $k in SigBlk:|SigIgn:) printf '%s\\t%s\\n' \"$k\" "
        "\"$v\";;"
        " esac; done < /proc/$$/status > \"$r.sig\"; f0=$(readlink /proc/$$/fd/0); f1=$(readlink "
        "/proc/$$/fd/1);"
        " f2=$(readlink /proc/$$/fd/2); {"
        " echo \"pid $$\"; echo \"stat $(cat /proc/$$/stat)\";"
        " for a in \"$@\"; do echo \"arg [$a]\"; done;"
        " env | sed 's/^/env /';"
        " echo \"fd0 $f0\"; echo \"fd1 $f1\"; echo \"fd2 $f2\";"
        " for f in /proc/$$/fd/*; do echo \"link $(readlink $f)\"; done;"
        " cat \"$r.sig\";"
        " echo \"cwd $(pwd)\"; } > \"$r.tmp\"; mv \"$r.tmp\" \"$r\"";
    Otwarcie o = otworzNowaInstancje("/bin/sh",
                                     {"-c", skrypt, "sh", raport, "dwa slowa", "", "--po-wymianie"},
                                     {{"ZIMBREL_ZRZUTY", "/z z"}, {"ZIMBREL_KLIKAJ", "a=b"}});

    ::signal(SIGUSR2, dawnyUsr2);
    ::pthread_sigmask(SIG_SETMASK, &dawna, nullptr);
    ::unsetenv("ZIMBREL_STARE");
    ::close(otwarty);
    ASSERT_TRUE(o) << std::strerror(o.blad().errnoBledu);
    // Nothing is left to reap: the program is not a child of this process.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    auto w = linie(czekajNaPlik(raport));
    ASSERT_FALSE(w.empty()) << "the program did not report";
    // Drops the "pid " prefix: "pid 812" gives "812". For the stat line the last ')' is sought,
    // because the command name may itself contain spaces or parentheses.
    std::string pid = w[0].substr(4);
    // /proc/PID/stat: pid (comm) state ppid pgrp session ...
    std::istringstream stat(w[1].substr(w[1].rfind(')') + 2));
    std::string stan, ppid, grupa, sesja;
    stat >> stan >> ppid >> grupa >> sesja;
    // setsid makes its caller the leader of a new session and a new group, and exec keeps the pid,
    // so all three numbers agree.
    EXPECT_EQ(sesja, pid);
    EXPECT_EQ(grupa, pid);
    EXPECT_NE(sesja, std::to_string(::getsid(0)));
    EXPECT_NE(ppid, std::to_string(::getpid()));

    std::vector<std::string> argumenty;
    for (const auto& l : w) {
        if (l.starts_with("arg ")) argumenty.push_back(l.substr(4));
    }
    // The brackets make the empty argument visible as "[]" and show that "dwa slowa" arrived as
    // one argument.
    EXPECT_EQ(argumenty, (std::vector<std::string>{"[dwa slowa]", "[]", "[--po-wymianie]"}));
    EXPECT_TRUE(ma(w, "env ZIMBREL_ZRZUTY=/z z"));
    EXPECT_TRUE(ma(w, "env ZIMBREL_KLIKAJ=a=b"));
    EXPECT_FALSE(ma(w, "env ZIMBREL_STARE=1"));
    EXPECT_TRUE(ma(w, std::string("env PATH=") + ::getenv("PATH")));
    EXPECT_TRUE(ma(w, "fd0 /dev/null"));
    EXPECT_TRUE(ma(w, "fd1 /dev/null"));
    EXPECT_TRUE(ma(w, "fd2 /dev/null"));
    // The descriptor opened above without close-on-exec would appear here under its file's path.
    EXPECT_FALSE(ma(w, "link " + wyciek));
    EXPECT_TRUE(ma(w, "SigBlk:\t0000000000000000"));
    EXPECT_TRUE(ma(w, "SigIgn:\t0000000000000000"));
    EXPECT_TRUE(ma(w, "cwd " + std::filesystem::current_path().string()));
}

TEST(NowaInstancjaTest, FailureToStartIsReported) {
    testy::FolderTymczasowy folder;
    std::string zwykly = folder / "zwykly";
    // A valid script without execute permission, so execve refuses it with EACCES.
    testy::zapiszPlik(zwykly, "#!/bin/sh\n");
    ::chmod(zwykly.c_str(), 0644);
    // The first three cases fail in execve and their errno travels back through the pipe; the last
    // two have a name with '=' or an empty name and are rejected before any fork.
    struct Przypadek {
        std::string program;
        std::map<std::string, std::string> zmienne;
        int blad;
    } przypadki[] = {
        {folder / "nie-ma", {}, ENOENT},    {zwykly, {}, EACCES},
        {folder.sciezka(), {}, EACCES},     {"/bin/true", {{"ZIMBREL_A=B", "x"}}, EINVAL},
        {"/bin/true", {{"", "x"}}, EINVAL},
    };
    for (const auto& p : przypadki) {
        Otwarcie o = otworzNowaInstancje(p.program, {}, p.zmienne);
        ASSERT_FALSE(o) << p.program;
        EXPECT_EQ(o.blad().errnoBledu, p.blad) << p.program;
        EXPECT_EQ(o.blad().sciezka, p.program);
    }
    // The middle process must be reaped after failed launches too.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
}  // namespace zimbrel::platforma
