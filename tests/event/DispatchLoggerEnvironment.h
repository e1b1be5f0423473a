// The program's start-up order for the logger: the root logger gets its
// printer before the Logger makes its categories, so that the log lines of
// the dispatchers and the pass-through masters reach a test's LineCollector.
// Included by one source of each test binary that looks at log lines.
#pragma once

#include "base/Logger.h"

#include <gtest/gtest.h>

namespace {

class DispatchLoggerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Once, whoever else configured it: a second printer would double every line.
        kvLogRemovePrinter(kvLogGetLogger(""), "zev_printer");
        Logger::ConfigureRootLogger();
        Logger::Instance();
    }
};

[[maybe_unused]] ::testing::Environment* const g_dispatchLoggerEnvironment
    = ::testing::AddGlobalTestEnvironment(new DispatchLoggerEnvironment);

} // namespace
