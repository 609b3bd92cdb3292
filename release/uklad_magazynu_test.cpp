/*
 * Pins the exact path strings of chunks and manifests; packed lengths 0, -1 and 7 probe both sides
 * of the condition that adds .z, and the descriptor's name is fixed too.
 */
#include "release/uklad_magazynu.h"

#include <gtest/gtest.h>

namespace zimbrel {
namespace {

TEST(UkladMagazynuTest, ServerPaths) {
    const std::string sha(64, 'a');
    EXPECT_EQ(sciezkaKawalka({sha, 10, 0}), "k/aa/" + sha);
    EXPECT_EQ(sciezkaKawalka({sha, 10, -1}), "k/aa/" + sha);
    EXPECT_EQ(sciezkaKawalka({sha, 10, 7}), "k/aa/" + sha + ".z");
    EXPECT_EQ(sciezkaSpisu(sha, 0), "spis/" + sha);
    EXPECT_EQ(sciezkaSpisu(sha, -1), "spis/" + sha);
    EXPECT_EQ(sciezkaSpisu(sha, 7), "spis/" + sha + ".z");
    EXPECT_STREQ(plikWydania, "wydanie-mac.txt");
}

}  // namespace
}  // namespace zimbrel
