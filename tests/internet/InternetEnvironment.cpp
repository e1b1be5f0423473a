// The program's start-up order for this test binary: the root logger before
// the Logger's categories, and the timer threads running.
#include "base/Logger.h"
#include "base/TimerManager.h"

#include <gtest/gtest.h>

namespace {

class InternetEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Logger::ConfigureRootLogger();
        Logger::Instance();
        TimerManager::instance()->startThreads();
    }
};

[[maybe_unused]] ::testing::Environment* const g_environment
    = ::testing::AddGlobalTestEnvironment(new InternetEnvironment);

} // namespace
