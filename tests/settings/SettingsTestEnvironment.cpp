// The program's start-up order for the settings tests: the root logger gets
// its printer before the Logger makes its categories, so that log lines reach
// a subscriber.
#include "base/Logger.h"

#include <gtest/gtest.h>

namespace {

class LoggerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Logger::ConfigureRootLogger();
        Logger::Instance();
    }
};

[[maybe_unused]] ::testing::Environment* const g_environment
    = ::testing::AddGlobalTestEnvironment(new LoggerEnvironment);

} // namespace
