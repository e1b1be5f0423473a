// The program's start-up order for every test of the application logger: the
// root logger gets its printer and format before the Logger makes its
// categories. The Logger's own thread leaves its lines in a system root of the
// test binary.
#include "base/Logger.h"
#include "support/TempSysRoot.h"

#include <memory>

namespace {

class LoggerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_root = std::make_unique<TempSysRoot>();
        Logger::ConfigureRootLogger();
        Logger::Instance();
    }
    void TearDown() override { m_root.reset(); }

private:
    std::unique_ptr<TempSysRoot> m_root;
};

[[maybe_unused]] ::testing::Environment* const g_environment
    = ::testing::AddGlobalTestEnvironment(new LoggerEnvironment);

} // namespace
