// Main of every test binary: the whole process runs under a temporary system
// root, so a thread record, a lock report or a log file that some test did
// not expect can never land in the machine's own /var or /tmp. Tests that
// look at such files make a TempSysRoot of their own on top.
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    // A death-test child runs inside its parent's root and ends without
    // unwinding, so it must not make (and leave behind) a root of its own.
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        deathTestChild |= std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0;

    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<TempSysRoot> processRoot;
    if (!deathTestChild)
        processRoot = std::make_unique<TempSysRoot>();
    int result = RUN_ALL_TESTS();
    processRoot.reset();
    return result;
}
