// The program's start-up order for this test binary: the root logger before
// the Logger's categories, and the timer threads running, as App::init has
// them.
#include "base/Logger.h"
#include "base/TimerManager.h"

#include <gtest/gtest.h>

namespace {

class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Logger::ConfigureRootLogger();
        Logger::Instance();
        TimerManager::instance()->startThreads();
    }
};

[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

} // namespace
