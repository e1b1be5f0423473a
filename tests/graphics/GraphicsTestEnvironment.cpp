/*
 * Registers the logger's set-up with gtest, which runs it before the first test and owns the
 * object.
 */
#include "support/LoggerEnvironment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const g_environment
    = ::testing::AddGlobalTestEnvironment(new LoggerEnvironment);

} // namespace
