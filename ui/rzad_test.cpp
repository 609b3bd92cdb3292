/*
 * Compares whole frames exactly: two labels fix the order and the gap, a zero-width label still
 * gets a 52-wide frame, and no labels give no frames.
 */
#include "ui/rzad.h"

#include <gtest/gtest.h>

namespace zimbrel {
namespace {

TEST(UkladRzedu, RightAlignedWithTwelvePointGaps) {
    EXPECT_EQ(ukladRzedu({100, 60}),
              (std::vector<QRectF>{QRectF(616, 430, 152, 45), QRectF(492, 430, 112, 45)}));
    EXPECT_EQ(ukladRzedu({0}), (std::vector<QRectF>{QRectF(716, 430, 52, 45)}));
    EXPECT_TRUE(ukladRzedu({}).empty());
}

}  // namespace
}  // namespace zimbrel
