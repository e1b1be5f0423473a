// The program's start-up order for a test binary: the root logger gets its
// printer before the Logger makes its categories, so that log lines reach a
// subscriber (the test main has put the process under a system root already).
#pragma once

#include "base/Logger.h"

#include <gtest/gtest.h>

class LoggerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Logger::ConfigureRootLogger();
        Logger::Instance();
    }
};
