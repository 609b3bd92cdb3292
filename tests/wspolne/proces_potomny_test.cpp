#include "tests/wspolne/proces_potomny.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel::testy {
namespace {

using namespace std::chrono_literals;

Uruchomienie powloka(const std::string& skrypt) {
    Uruchomienie u;
    u.argumenty = {"/bin/sh", "-c", skrypt};
    return u;
}

// A named descriptor arrives as 3; one the test process left open without close-on-exec does
// not; output and environment go where they were told.
TEST(ProcesPotomny, HandsOverOnlyTheNamedDescriptors) {
    FolderTymczasowy f;
    int rura[2];
    ASSERT_EQ(::pipe2(rura, O_CLOEXEC), 0);
    int wyciek = ::open("/dev/null", O_RDONLY);  // inheritable
    ASSERT_GE(wyciek, 0);
    Uruchomienie u = powloka("[ -e /proc/$$/fd/" + std::to_string(wyciek) +
                             " ] && exit 1; echo rura >&3; echo \"$ZMIENNA\"; exit 7");
    u.srodowisko = std::vector<std::string>{"ZMIENNA=wartosc"};
    u.przekazane = {rura[1]};
    u.wyjscie = f / "wyjscie";
    ProcesPotomny p(u);
    ::close(rura[1]);
    ::close(wyciek);
    ASSERT_TRUE(p.uruchomiony());
    ASSERT_TRUE(p.czekaj(20s));
    EXPECT_EQ(p.kod(), 7);
    EXPECT_EQ(p.kodLubSygnal(), 7);
    char bufor[16] = {};
    EXPECT_EQ(::read(rura[0], bufor, sizeof bufor), 5);
    EXPECT_EQ(std::string(bufor), "rura\n");
    ::close(rura[0]);
    EXPECT_EQ(czytajPlik(f / "wyjscie"), "wartosc\n");
}

// A wait with a deadline gives nothing while it runs; a kill shows as 128 + the signal.
TEST(ProcesPotomny, DeadlineAndKill) {
    ProcesPotomny p(powloka("exec sleep 60"));
    ASSERT_TRUE(p.uruchomiony());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(p.czekaj(100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_TRUE(p.dziala());
    p.zabij();
    EXPECT_FALSE(p.dziala());
    EXPECT_EQ(p.kod(), std::nullopt);
    EXPECT_EQ(p.kodLubSygnal(), 128 + SIGKILL);
    EXPECT_FALSE(p.wyslij(SIGTERM));
}

// In a group of its own, stopping it also stops what it started.
TEST(ProcesPotomny, StoppingItsGroupTakesItsChildren) {
    int rura[2];
    ASSERT_EQ(::pipe2(rura, O_CLOEXEC), 0);
    Uruchomienie u = powloka("trap '' TERM; sleep 60 & echo $! >&3; wait");
    u.przekazane = {rura[1]};
    u.wlasnaGrupa = true;
    pid_t wnuk = 0;
    {
        ProcesPotomny p(u);
        ::close(rura[1]);
        char bufor[16] = {};
        ASSERT_GT(::read(rura[0], bufor, sizeof bufor - 1), 0);
        wnuk = static_cast<pid_t>(std::stol(bufor));
        p.zatrzymaj(SIGTERM, 200ms);  // ignored by the shell: killed after the limit
        EXPECT_EQ(p.kodLubSygnal(), 128 + SIGKILL);
    }
    ::close(rura[0]);
    // Gone, or a zombie nobody reaped yet.
    bool zyje = true;
    for (int i = 0; i < 200 && zyje; ++i) {
        std::string stan = czytajPlik("/proc/" + std::to_string(wnuk) + "/stat");
        zyje = !stan.empty() && stan.find(") Z ") == std::string::npos;
        if (zyje) std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(zyje);
}

}  // namespace
}  // namespace zimbrel::testy
