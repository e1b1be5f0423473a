#include "imx/IMXResolution.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

namespace {

TEST(ImxResolution, CheckBringsTheDrawingEngineUp)
{
    TestHost host;
    IMXResolution resolution;
    resolution.prepareResolution();
    resolution.checkResolution();
    EXPECT_EQ(host.m_graphicInits, 1);
}

} // namespace
