#include "imx/IMXResolution.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

namespace {

TEST(ImxResolution, CheckBringsTheDrawingEngineUp)
{
    TestHost host;
    IMXResolution resolution;
    int before = IMXResolution::getCheckCount();
    resolution.prepareResolution();
    resolution.checkResolution();
    EXPECT_EQ(IMXResolution::getCheckCount(), before + 1);
    EXPECT_EQ(host.m_graphicInits, 1);
}

} // namespace
