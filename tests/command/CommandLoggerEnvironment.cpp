// The program's start-up order for this test binary: the root logger gets its
// printer before the Logger makes its categories, so the parser's log lines
// reach a test's subscriber (the test main has put the process under a system
// root already).
#include "base/Logger.h"

#include <gtest/gtest.h>

namespace {

class CommandLoggerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Logger::ConfigureRootLogger();
        Logger::Instance();
    }
};

[[maybe_unused]] ::testing::Environment* const g_environment
    = ::testing::AddGlobalTestEnvironment(new CommandLoggerEnvironment);

} // namespace
