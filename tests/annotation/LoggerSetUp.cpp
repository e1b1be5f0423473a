// Log lines reach a test's subscriber only when the root logger has its
// printer before the Logger makes its categories, as at the program's start.
#include "support/LoggerEnvironment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const g_environment
    = ::testing::AddGlobalTestEnvironment(new LoggerEnvironment);

} // namespace
