// The start-up order for the image tests: the root logger gets its printer
// before the Logger makes its categories (once per binary, whoever comes
// first), so log lines reach a subscriber.
#include "base/Logger.h"

#include <gtest/gtest.h>

namespace {

class ImagesLoggerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (Logger::Existing())
            return;
        Logger::ConfigureRootLogger();
        Logger::Instance();
    }
};

[[maybe_unused]] ::testing::Environment* const g_imagesEnvironment
    = ::testing::AddGlobalTestEnvironment(new ImagesLoggerEnvironment);

} // namespace
