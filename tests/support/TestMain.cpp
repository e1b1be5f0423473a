// Main of every test binary: the whole process runs under a temporary system
// root, so a thread record, a lock report or a log file that some test did
// not expect can never land in the machine's own /var or /tmp. Tests that
// look at such files make a TempSysRoot of their own on top.
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <memory>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    auto processRoot = std::make_unique<TempSysRoot>();
    int result = RUN_ALL_TESTS();
    processRoot.reset();
    return result;
}
