/*
 * Checks that the counters start at zero, that parallel adds are all kept, and that starting a
 * stage clears the amount done.
 */
#include "shared/postep.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace zimbrel {
namespace {

TEST(PostepTest, FreshCountersAreZero) {
    Postep p;
    EXPECT_EQ(p.a(), 0);
    EXPECT_EQ(p.b(), 0);
    EXPECT_EQ(p.c(), 0);
}

TEST(PostepTest, ConcurrentAddsLoseNothingWhileStageChanges) {
    Postep p;
    constexpr int watki = 8, razy = 20000;
    std::vector<std::thread> pula;
    pula.reserve(watki);
    for (int t = 0; t < watki; ++t) {
        pula.emplace_back([&p, t] {
            for (int i = 0; i < razy; ++i) p.dodaj(t + 1);
        });
    }
    for (int i = 0; i < 1000; ++i) {
        p.ustawA(i % 2 ? 3 : 1);
        p.ustawC(i);
    }
    for (auto& w : pula) w.join();
    // Thread t adds t + 1 on each pass, so the sum is 20000 * (1 + ... + 8) = 20000 * 36 = 720000;
    // the loop above writes only the other two counters.
    EXPECT_EQ(p.b(), static_cast<std::int64_t>(razy) * (watki * (watki + 1) / 2));
}

TEST(PostepTest, StageResetsDoneAndSetsTotal) {
    Postep p;
    p.dodaj(7);
    p.etap(2, 100);
    EXPECT_EQ(p.a(), 2);
    EXPECT_EQ(p.b(), 0);
    EXPECT_EQ(p.c(), 100);
}

}  // namespace
}  // namespace zimbrel
