// Log lines reach a test's subscriber only when the root logger has its
// printer before the Logger makes its categories, as at the program's start.
#include "support/LoggerEnvironment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const g_environment
    = ::testing::AddGlobalTestEnvironment(new LoggerEnvironment);

} // namespace

// libdbus keeps a closed private connection's buffers in a cycle of its own
// references; under the leak checker they are not this program's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
