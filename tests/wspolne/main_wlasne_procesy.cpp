// The main of a test binary whose tests start the game or ask whether it runs.
#include <gtest/gtest.h>

#include "tests/wspolne/wlasne_procesy.h"

int main(int argc, char** argv) {
    zimbrel::testy::wlasneProcesy();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
