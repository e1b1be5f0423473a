/*
 * Feeds pairs of element id and text to PanelSetup::apply() and reads back what they became. The
 * tests cover defaults, number parsing and its limits, fields that share or keep values, and the
 * lookups by slot and port. A test works on its own PanelSetup, so what matters is the order of
 * apply() calls inside it.
 */
#include "ui/panel/PanelSetup.h"

#include "loader/XmlProjectParser.h"

#include <gtest/gtest.h>

namespace {

namespace tag = PanelSetupId;

TEST(PanelSetupTest, DefaultsBeforeAnyElement)
{
    PanelSetup setup;
    EXPECT_EQ(setup.feedbackBlinkRate, 100u);
    EXPECT_EQ(setup.marqueeSpeed, 1u);
    EXPECT_EQ(setup.voipCommandPort, 1u);
    EXPECT_EQ(setup.standbyString, "HIBERNATE");
    EXPECT_EQ(setup.shutdownString, "SHUTDOWN");
}

TEST(PanelSetupTest, NumbersAndNames)
{
    PanelSetup setup;
    setup.apply(tag::PortCount, "0");
    // A count of 0 is raised to 1, so code that walks the ports has at least one.
    EXPECT_EQ(setup.portCount, 1u);
    setup.apply(tag::PortCount, "  12x");
    // Leading blanks are skipped and reading stops at the first character that is not a digit.
    EXPECT_EQ(setup.portCount, 12u);
    setup.apply(tag::PowerUpPopup, "");
    setup.apply(tag::PowerUpPopup, "one");
    setup.apply(tag::PowerUpPopup, "two");
    // The empty text adds no entry, so "one" is at index 0 and "two" at index 1.
    ASSERT_EQ(setup.powerUpPopups.size(), 2u);
    EXPECT_EQ(setup.powerUpPopups[1], "two");
    setup.apply(tag::PowerUpPage, nullptr);
    EXPECT_TRUE(setup.powerUpPage.empty());
}

// Ports are 16-bit: a larger count would make the loader walk billions of
// ports, most of them the same ones over again.
TEST(PanelSetupTest, PortCountStaysInThePortRange)
{
    PanelSetup setup;
    for (const char* text : { "65536", "100000", "4294967295" }) {
        setup.apply(tag::PortCount, text);
        // 65536 is the first value above the range. It must be limited, because cutting it to 16
        // bits would give 0.
        EXPECT_EQ(setup.portCount, 65535u) << text;
    }
    setup.apply(tag::PortCount, "65535");
    EXPECT_EQ(setup.portCount, 65535u);
}

TEST(PanelSetupTest, IdleAndIncomingCallPagesOverwriteEachOther)
{
    PanelSetup setup;
    setup.apply(tag::IdlePage, "idle");
    setup.apply(tag::IncomingVideoCallPage, "call");
    EXPECT_EQ(setup.idlePage, "call");
    // Either element writes both fields, so the one applied last wins.
    EXPECT_EQ(setup.incomingVideoCallPage, "call");
    setup.apply(tag::IdlePage, "idle");
    EXPECT_EQ(setup.incomingVideoCallPage, "idle");
}

TEST(PanelSetupTest, FirstScreenSizeIsKept)
{
    PanelSetup setup;
    setup.apply(tag::ScreenWidth, "1024");
    setup.apply(tag::ScreenWidth, "800");
    setup.apply(tag::ScreenHeight, "600");
    EXPECT_EQ(setup.screenWidth, 800u);
    // The second width replaces screenWidth, while firstScreenWidth keeps the 1024 that came
    // first.
    EXPECT_EQ(setup.firstScreenWidth, 1024u);
    EXPECT_EQ(setup.firstScreenHeight, 600u);
}

TEST(PanelSetupTest, UserIrSlots)
{
    PanelSetup setup;
    setup.apply(tag::IrPortUser1, "0");
    // The setter counts slots from 1 to 8, so 0 and 9 are refused. getIrPort() counts from 0: slot
    // 8 is read back at index 7, and index 8 gives 0.
    EXPECT_FALSE(setup.setIrOutPortUser(0, 5));
    EXPECT_FALSE(setup.setIrOutPortUser(9, 5));
    EXPECT_TRUE(setup.setIrOutPortUser(8, 7));
    EXPECT_EQ(setup.getIrPort(7), 7u);
    EXPECT_EQ(setup.getIrPort(8), 0u);
    EXPECT_TRUE(setup.isIrPort(7));
    EXPECT_FALSE(setup.isIrPort(6));
    EXPECT_EQ(setup.getIrOutPortUser(7), 7u);
    EXPECT_EQ(setup.getIrOutPortUser(6), 0u);
}

TEST(PanelSetupTest, SensorCountsAreTheHighestCodeOnThePort)
{
    PanelSetup setup;
    setup.apply(tag::MotionSensorChannelPort, "2");
    setup.apply(tag::MotionSensorChannelCode, "5");
    setup.apply(tag::CradleChannelPort, "2");
    setup.apply(tag::CradleChannelCode, "3");
    setup.apply(tag::BatteryLevelPort, "2");
    setup.apply(tag::BatteryLevelCode, "9");
    // Codes 5 and 3 on port 2 give 5, neither the number of sensors nor the sum. The level code 9
    // is kept apart from the channel codes.
    EXPECT_EQ(setup.getSensorChannelCount(2), 5);
    EXPECT_EQ(setup.getSensorLevelCount(2), 9);
    EXPECT_EQ(setup.getSensorChannelCount(3), 0);
}

} // namespace
