#include "platform/blokada.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "tests/wspolne/folder_tymczasowy.h"

namespace zimbrel::platforma {
namespace {

// A second owner waits while the first holds the lock, gives up when told to stop, and gets
// the lock once the first lets it go.
TEST(BlokadaTest, OneOwnerAtATime) {
    testy::FolderTymczasowy folder;
    std::string plik = folder / ".blokada";
    auto pierwsza = Blokada::zajmij(plik, {});
    ASSERT_TRUE(pierwsza);

    int pytan = 0;
    EXPECT_FALSE(Blokada::zajmij(plik, [&] { return ++pytan == 3; }));
    EXPECT_EQ(pytan, 3);

    std::atomic<bool> wolna{false};
    auto druga = std::async(std::launch::async, [&] {
        auto b = Blokada::zajmij(plik, {});
        return b.has_value() && wolna.load();
    });
    EXPECT_EQ(druga.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    wolna = true;
    pierwsza.reset();
    EXPECT_TRUE(druga.get());

    EXPECT_FALSE(Blokada::zajmij(folder / "nie-ma/.blokada", {}));
}

}  // namespace
}  // namespace zimbrel::platforma
