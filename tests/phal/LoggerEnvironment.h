// The program's start-up order for a test binary: the root logger gets its
// printer before the Logger makes its categories, so log lines reach a
// subscriber; threads and the Logger's own thread write their records under
// a system root of the binary.
#pragma once

#include "base/Logger.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <memory>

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
