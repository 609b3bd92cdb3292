#include "release/kawalki_pliku.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace zimbrel {
namespace {

Kawalek k(int i) {
    return Kawalek{Skrot(std::string(63, '0') + static_cast<char>('0' + i)), i + 1, i};
}

// Lists of every length that matters (none, the one in place, on the heap) behave as a vector
// through copies, moves and growth.
TEST(KawalkiTest, BehaveAsAVector) {
    for (int n : {0, 1, 2, 3, 9}) {
        SCOPED_TRACE(n);
        Kawalki l;
        std::vector<Kawalek> v;
        for (int i = 0; i < n; ++i) {
            l.push_back(k(i));
            v.push_back(k(i));
        }
        ASSERT_EQ(l.size(), v.size());
        EXPECT_EQ(l.empty(), v.empty());
        EXPECT_TRUE(std::equal(l.begin(), l.end(), v.begin(), v.end()));
        Kawalki kopia = l;
        EXPECT_EQ(kopia, l);
        Kawalki przeniesiona = std::move(kopia);
        EXPECT_EQ(przeniesiona, l);
        EXPECT_TRUE(kopia.empty());  // NOLINT(bugprone-use-after-move): left empty on purpose
        kopia = przeniesiona;
        kopia.push_back(k(7));
        EXPECT_EQ(kopia.size(), l.size() + 1);
        EXPECT_EQ(kopia.back(), k(7));
        EXPECT_FALSE(kopia == l);
        przeniesiona = std::move(kopia);
        EXPECT_EQ(przeniesiona.size(), l.size() + 1);
        const Kawalki& sama = l;
        l = sama;  // assigning a list to itself keeps it
        EXPECT_EQ(l.size(), v.size());
    }
    EXPECT_EQ((Kawalki{k(1), k(2)}).at(1), k(2));
}

}  // namespace
}  // namespace zimbrel
