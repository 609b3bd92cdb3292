#include "platform/blokada.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel::platforma {
namespace {

// A second owner waits while the first holds the lock, gives up when told to stop, and gets
// the lock once the first lets it go.
TEST(BlokadaTest, OneOwnerAtATime) {
    testy::FolderTymczasowy folder;
    std::string plik = folder / ".blokada";
    auto pierwsza = Blokada::zajmij(plik);
    ASSERT_TRUE(pierwsza);

    int pytan = 0;
    EXPECT_FALSE(Blokada::zajmij(plik, [&] { return ++pytan == 3; }));
    EXPECT_EQ(pytan, 3);

    std::atomic<bool> wolna{false};
    auto druga = std::async(std::launch::async, [&] {
        auto b = Blokada::zajmij(plik);
        return b.has_value() && wolna.load();
    });
    EXPECT_EQ(druga.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    wolna = true;
    pierwsza.reset();
    EXPECT_TRUE(druga.get());

    EXPECT_FALSE(Blokada::zajmij(folder / "nie-ma/.blokada"));
}

// Whatever stands at the lock path, the lock is taken at once on a regular file there that
// names this process; only a regular file is kept.
TEST(BlokadaTest, ANonRegularEntryGivesWayToTheLockFile) {
    for (const std::string rodzaj : {"link", "pipe", "folder", "socket", "regular"}) {
        testy::FolderTymczasowy folder;
        std::string plik = folder / ".blokada";
        if (rodzaj == "regular") {
            testy::zapiszPlik(plik, "7\n");
        } else {
            ASSERT_TRUE(testy::postawNieZwykly(rodzaj, plik)) << rodzaj;
        }
        const auto start = std::chrono::steady_clock::now();
        auto b = Blokada::zajmij(plik);
        ASSERT_TRUE(b) << rodzaj;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << rodzaj;
        EXPECT_EQ(b->zastapil(), rodzaj != "regular") << rodzaj;
        struct stat st {};
        ASSERT_EQ(::lstat(plik.c_str(), &st), 0) << rodzaj;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << rodzaj;
        EXPECT_EQ(testy::czytajPlik(plik), std::to_string(::getpid()) + "\n") << rodzaj;
        EXPECT_FALSE(std::filesystem::exists("/nie-ma/x"));
    }
}

// Many takers that all find a link at the path replace it once between them: never two holders
// at a time.
TEST(BlokadaTest, TakersThatFindALinkNeverHoldTheLockTogether) {
    testy::FolderTymczasowy folder;
    std::string plik = folder / ".blokada";
    ASSERT_TRUE(testy::postawNieZwykly("link", plik));
    std::atomic<int> trzyma{0}, najwiecej{0}, zajete{0};
    std::vector<std::thread> watki;
    watki.reserve(8);
    for (int i = 0; i < 8; ++i) {
        watki.emplace_back([&] {
            auto b = Blokada::zajmij(plik);
            if (!b) return;
            ++zajete;
            int teraz = ++trzyma;
            int bylo = najwiecej.load();
            while (teraz > bylo && !najwiecej.compare_exchange_weak(bylo, teraz)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            --trzyma;
        });
    }
    for (auto& w : watki) w.join();
    EXPECT_EQ(zajete, 8);
    EXPECT_EQ(najwiecej, 1);
}

// A wait that lasts says so once, naming the holder.
TEST(BlokadaTest, ALongWaitIsToldOnceWithTheHoldersId) {
    testy::FolderTymczasowy folder;
    std::string plik = folder / ".blokada";
    auto pierwsza = Blokada::zajmij(plik);
    ASSERT_TRUE(pierwsza);
    std::vector<std::optional<std::int32_t>> powiedziane;
    int pytan = 0;
    Czekanie c;
    c.stop = [&] { return ++pytan == 6; };
    c.trwa = [&](std::optional<std::int32_t> kto) { powiedziane.push_back(kto); };
    c.poIlu = std::chrono::milliseconds(300);
    EXPECT_FALSE(Blokada::zajmij(plik, c));
    ASSERT_EQ(powiedziane.size(), 1u);
    EXPECT_EQ(powiedziane[0], ::getpid());
}

}  // namespace
}  // namespace zimbrel::platforma
