/*
 * Pins the starting values of small platform records, the ownership of what is handed to them, and
 * the lifetime of the texts they hand out. The records are built directly, without a running
 * platform; where a base class leaves questions open, a small subclass answers them with distinct
 * constants, so that each value read back can be traced to its source. PHALInfo needs init()
 * before it is asked, because that call fills its entries from the platform object given to it.
 */
#include "phal/NetworkInterface.h"
#include "phal/PHALInfo.h"
#include "phal/PHALVideoRGB.h"
#include "phal/PowerManager.h"
#include "support/FakePhal.h"

#include <gtest/gtest.h>

namespace {

// Counts its deletions in a variable of the test, which therefore has to outlive each record that
// owns such an object.
struct CountedFiles : NetworkFiles {
    explicit CountedFiles(int& deleted)
        : m_deleted(deleted)
    {
    }
    ~CountedFiles() override { ++m_deleted; }
    int& m_deleted;
};

TEST(NetworkInterfaceRecord, StartsEmptyAndOwnsItsFiles)
{
    int deleted = 0;
    {
        // The inner scope ends the record's life before the counter is read: one deletion shows
        // that the record freed the object it was given, and freed it once.
        NetworkInterface record("eth0", std::make_unique<CountedFiles>(deleted), 0);
        EXPECT_STREQ(record.getName(), "eth0");
        EXPECT_EQ(record.getState(), 0);
        EXPECT_FALSE(record.isPresent());
        EXPECT_EQ(record.getKind(), 0);
        EXPECT_STREQ(record.getIpConfig().ipAddress, "");
        EXPECT_NE(record.getFiles(), nullptr);
    }
    EXPECT_EQ(deleted, 1);
    // A null name is stored as an empty string, so getName can be compared or printed without a
    // null check.
    NetworkInterface unnamed(nullptr, nullptr, 2);
    EXPECT_STREQ(unnamed.getName(), "");
}

TEST(PhalVideoRgb, DefaultsOfTheVideoInputs)
{
    PHALVideoRGB video;
    // A window placed on a board without video inputs changes none of them.
    video.vrSetRect(0, 1, 2, 3, 4);
    struct Row {
        int fill;
        uint32_t colour;
        uint8_t slot;
    };
    // Fills 1 to 4 belong to slots 0 to 3, one less than the fill: fill 3 gives slot 2 and colour
    // 0x010001. Fills outside that range, tried with 0, 5 and 101, give colour 0 and slot 255.
    for (Row r : { Row { 0, 0, 255 }, Row { 1, 0x000001, 0 }, Row { 2, 0x000101, 1 }, Row { 3, 0x010001, 2 },
             Row { 4, 0x010101, 3 }, Row { 5, 0, 255 }, Row { 101, 0, 255 } }) {
        SCOPED_TRACE(r.fill);
        EXPECT_EQ(video.getColorGraphic(r.fill), r.colour);
        EXPECT_EQ(video.getGraphicFillSlot(r.fill), r.slot);
    }
    EXPECT_EQ(video.getNumSlots(), 0);
    EXPECT_EQ(video.videoOperation16(), 1);
    EXPECT_STREQ(video.videoOperation15(), "");
    EXPECT_EQ(video.videoOperation9(), "");
    EXPECT_FALSE(video.sendCardCommand(0, "input=rgb", false));
    const uint8_t touch[5] = { 1, 0, 0, 0, 0 };
    EXPECT_EQ(video.sendVideoTouch(0, touch), 0);
    EXPECT_STREQ(video.chipDump(1, 2, 3), "");
    EXPECT_STREQ(video.chipWrite(1, 2, 3, 4), "");
    // Must stop the test on null, because the next line dereferences the pointer.
    ASSERT_NE(video.getStreamUrl(), nullptr);
    EXPECT_EQ(*video.getStreamUrl(), "");
}

TEST(PowerManagerDefaults, WallPoweredWithoutBattery)
{
    PowerManager power;
    EXPECT_TRUE(power.isOnExternalPower());
    EXPECT_FALSE(power.hasBattery());
    EXPECT_FALSE(power.isCharging());
    // Without a battery the level is a plain 0, so a caller has to ask hasBattery first to tell
    // this from an empty one.
    EXPECT_EQ(power.getChargeLevel(), 0);
    EXPECT_EQ(power.getBatteryLevel(1), 0);
    EXPECT_STREQ(power.getVersion(), "v-.--");
    EXPECT_EQ(power.getShutdownReason(), 0);
}

// The base information object: a platform with a touch controller.
class SmallInfo : public PHALInfo {
public:
    using PHALInfo::PHALInfo;
    int getExtraEntryCount() override { return 2; }
    // Makes 0 to 5 the valid entry numbers; the touch controller is the last one.
    int getEntryCount() override { return 6; }
    int getDefaultObjectId() override { return 40; }
    int getParentIdOf(int) override { return 0; }
    int getHardwareIdOf(int, int) override { return 0x77; }
    int getBoardType() override { return 3; }
    int getDefaultFirmwareId() override { return 9; }
    const char* getDescriptionOf(int, int) override { return "part"; }
    const char* getFirmwareVersion() override { return "v9"; }
    const char* getPlaceholderModelName() override { return "X"; }
};

TEST(PhalInfoBase, DefaultFillsAndIds)
{
    struct TouchPhal : FakePhal {
        const char* getTouchVersion() override { return "t1.0"; }
    } phal;
    SmallInfo info(&phal);
    info.init();
    // Entry 5 gathers its data from two sources: the version from the platform's getTouchVersion,
    // and object 40, firmware 9 and device 0x77 from the overrides in SmallInfo.
    EXPECT_STREQ(info.getVersion(5, 0), "t1.0");
    EXPECT_EQ(info.getObjectId(5, 0), 40u);
    EXPECT_EQ(info.getFirmwareId(5, 0), 9u);
    EXPECT_EQ(info.getDeviceId(5, 0), 0x77u);
    EXPECT_EQ(info.getPresent(4, 0), 0) << "no boot-loader record by default";
    EXPECT_STREQ(info.getSerialNumber(0, 0), "0000000000000000") << "no non-volatile block";
    EXPECT_TRUE(info.isPresent(0, 0));
    // Entry 6 lies just past the table when the second argument is 0, whereas with 1 even number
    // 99 yields an entry.
    EXPECT_EQ(info.getEntry(6, 0), nullptr);
    EXPECT_NE(info.getEntry(99, 1), nullptr);
}

} // namespace

// The texts are read without the lock: a later change of the record must not
// free or rewrite what a caller holds.
TEST(PhalInfoBase, TextsHandedOutOutliveAChangeOfTheirRecord)
{
    struct TouchPhal : FakePhal {
        // Long enough to need memory of its own, so a text that was freed or overwritten would
        // show in the comparison at the end.
        const char* getTouchVersion() override { return "a version text longer than any short-string buffer"; }
    } phal;
    SmallInfo info(&phal);
    info.init();
    const char* version = info.getVersion(5, 0);
    const char* serial = info.getSerialNumber(5, 0);
    ASSERT_NE(version, nullptr);
    // Two changes of different length: the short text could replace the old one in place, the long
    // one could make a string take new memory. Neither may touch the text already handed out.
    ASSERT_TRUE(info.setVersion(5, 0, "v2"));
    ASSERT_TRUE(info.setVersion(5, 0, "another text just as long as the first one, or longer"));
    info.refresh();
    EXPECT_STREQ(version, "a version text longer than any short-string buffer");
    EXPECT_STREQ(serial, PHALInfo::c_noSerial);
    // Compares addresses, not characters: after refresh has brought the platform's text back, the
    // caller gets the very pointer it had before.
    EXPECT_EQ(info.getVersion(5, 0), version) << "the same text is handed out once";
}
