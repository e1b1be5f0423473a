/*
 * Drives the process-wide camera manager over emulated device nodes and checks three things: the
 * values it stores, the values that reach the kit's device records, and the frames its capture
 * thread hands to a receiver. Device 0 delivers raw pictures, device 1 the H.264 stream. A capture
 * goes through setEncoder, startCapture, stopCapture and closeCamera, with the state moving from
 * IDLE to CAPTURING, SHUTDOWN and back to IDLE. Because the manager outlives each test, the
 * fixture has to put back profile, fidelity and settings, or later tests would start from changed
 * values.
 */
#include "media/IMXCameraManager.h"
#include "MediaTestSupport.h"
#include "base/Logger.h"
#include "media/CameraFrameReceiver.h"
#include "platform/QicKit.h"
#include "support/LogSink.h"
#include "support/StartedThreadLine.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Counts the frames the capture thread hands over.
class CountingReceiver : public CameraFrameReceiver {
public:
    // Raw pictures are 320x240 with two bytes per pixel, so a good frame has 153600 bytes. Null
    // data or another length counts as wrong.
    void pushYuvFrame(unsigned length, const char* data) override
    {
        if (data && length == 320 * 240 * 2)
            ++yuv;
        else
            ++wrong;
    }
    // Start codes are 00 00 01 or 00 00 00 01, so testing the first two bytes for zero accepts
    // both forms. The length is tested before the bytes are read.
    void pushH264Frame(unsigned length, const char* data) override
    {
        // An access unit of a byte stream starts with a start code.
        if (data && length > 4 && data[0] == 0 && data[1] == 0)
            ++h264;
        else
            ++wrong;
    }
    // The capture thread increments the counters while the test thread polls them, so they must be
    // atomic.
    std::atomic<int> yuv { 0 };
    std::atomic<int> h264 { 0 };
    std::atomic<int> wrong { 0 };
};

// The manager of the process, put back to its first state after each test;
// the camera's two device nodes exist under the test's system root.
class CameraManager : public SysRootTest {
protected:
    void SetUp() override
    {
        mediatest::initGstreamer();
        // The nodes are empty plain files; a configuration fails when one is missing. The manager
        // writes the bus state into the third file.
        sysroot.write("/dev/video0", "");
        sysroot.write("/dev/video1", "");
        sysroot.write(IMXCameraManager::c_busPath, "");
        camera = IMXCameraManager::getInstance();
    }
    void TearDown() override
    {
        // The release comes first because a running capture refuses setProfile and because
        // changing the fidelity of a running camera would act on the device. Automatic white
        // balance is switched off last, as each configuration leaves it on.
        camera->releaseCamera(true);
        camera->setFidelity(Fidelity::Hi);
        camera->setProfile("WVGA");
        camera->setDefaults();
        camera->setAutoWhiteBalance(false);
    }
    // The camera configured without the bus switch's pauses.
    void configure(int width = 768, int height = 480)
    {
        // setResolution configures the camera by itself. It also selects the profile with this
        // exact size, so the default 768x480 puts WVGA back even if a test had chosen another
        // profile before.
        ASSERT_EQ(camera->setResolution(width, height), 0);
        ASSERT_TRUE(camera->isConfigured());
    }
    // The kit's record of a device as the camera holds it.
    static const qic_dev& kitRecord(int index)
    {
        // Without a module, or for an index past its devices, the caller gets this empty record.
        // It is static, so the returned reference stays valid, and a comparison then fails instead
        // of reading outside the array.
        static const qic_dev none {};
        const qic_module* module = qic_get_module();
        return module && index < module->num_devices ? module->cam[index] : none;
    }

    IMXCameraManager* camera = nullptr;
    // Outlives TearDown, which ends a capture still running.
    CountingReceiver receiver;
};

struct ProfileRow {
    const char* name;
    const char* profile;
    Fidelity fidelity;
    int width;
    int height;
    int bitrate;
    int framerate;
};

// Combines the camera fixture with a parameter, so the manager is also put back after each row of
// the table.
class CameraProfiles : public CameraManager, public ::testing::WithParamInterface<ProfileRow> { };

// Hi gives the profile's highest rates, Low its lowest, Med the middle rounded down. For WVGA the
// bitrate runs from 400000 to 2000000, so Med is 1200000; the frame rate runs from 15 to 24, so
// Med is 39 / 2 = 19. The size depends on the profile alone.
TEST_P(CameraProfiles, ProfileAndFidelityGiveTheWorkingValues)
{
    const ProfileRow& row = GetParam();
    ASSERT_TRUE(camera->setProfile(row.profile));
    camera->setFidelity(row.fidelity);
    EXPECT_EQ(camera->getWidth(), row.width);
    EXPECT_EQ(camera->getHeight(), row.height);
    EXPECT_EQ(camera->getBitrate(), row.bitrate);
    EXPECT_EQ(camera->getFramerate(), row.framerate);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraProfiles,
    ::testing::Values(ProfileRow { "HdHi", "HD", Fidelity::Hi, 1280, 720, 5000000, 24 },
        ProfileRow { "HdLow", "HD", Fidelity::Low, 1280, 720, 512000, 15 },
        ProfileRow { "WvgaHi", "WVGA", Fidelity::Hi, 768, 480, 2000000, 24 },
        ProfileRow { "WvgaMedHalvesDownward", "WVGA", Fidelity::Med, 768, 480, 1200000, 19 },
        ProfileRow { "VgaLow", "VGA", Fidelity::Low, 640, 480, 325000, 15 },
        ProfileRow { "MiniHdMed", "MINIHD", Fidelity::Med, 640, 400, 687500, 22 },
        ProfileRow { "CifHi", "CIF", Fidelity::Hi, 352, 288, 500000, 30 },
        ProfileRow { "QvgaMed", "QVGA", Fidelity::Med, 320, 240, 240000, 22 },
        ProfileRow { "QcifLow", "QCIF", Fidelity::Low, 176, 144, 50000, 15 },
        ProfileRow { "QqvgaHi", "QQVGA", Fidelity::Hi, 160, 128, 250000, 30 }),
    [](const ::testing::TestParamInfo<ProfileRow>& info) { return std::string(info.param.name); });

// Holds in any test order only because TearDown restores these values. The profile number is an
// index in which HD is 0, WVGA 1, VGA 2, CIF 4 and QVGA 5.
TEST_F(CameraManager, StartsAsWvgaAtHighFidelity)
{
    EXPECT_EQ(camera->getProfile(), 1);
    EXPECT_EQ(camera->getFidelity(), Fidelity::Hi);
    EXPECT_EQ(camera->getWidth(), 768);
    EXPECT_EQ(camera->getBitrate(), 2000000);
    EXPECT_EQ(camera->getFramerate(), 24);
    EXPECT_EQ(camera->getState(), CameraState::IDLE);
}

TEST_F(CameraManager, ProfileNamesMatchExactlyAndOnlyWhileNotCapturing)
{
    EXPECT_TRUE(camera->setProfile("VGA"));
    EXPECT_EQ(camera->getProfile(), 2);
    EXPECT_FALSE(camera->setProfile("vga"));
    EXPECT_FALSE(camera->setProfile("SVGA"));
    EXPECT_FALSE(camera->setProfile(nullptr));
    EXPECT_EQ(camera->getProfile(), 2);

    // This also moves the profile from VGA back to WVGA, since the default size is the WVGA size.
    configure();
    ASSERT_EQ(camera->setEncoder(&receiver), 0);
    // startCapture returns the id of the new thread; 0 means that none was started.
    ASSERT_NE(camera->startCapture(), 0u);
    EXPECT_FALSE(camera->setProfile("CIF"));
    EXPECT_TRUE(camera->stopCapture());
    // stopCapture alone leaves the state at SHUTDOWN; closing brings it back to IDLE, and the
    // profile is changed after that.
    camera->closeCamera();
    EXPECT_TRUE(camera->setProfile("CIF"));
}

struct ResolutionRow {
    const char* name;
    int width;
    int height;
    int profile;
};

class CameraResolutions : public CameraManager, public ::testing::WithParamInterface<ResolutionRow> { };

// Width and height must both match a profile: 640x240 shares its width with VGA but keeps profile
// 1. A size without a profile is still a success and returns 0.
TEST_P(CameraResolutions, SizeChoosesTheProfile)
{
    const ResolutionRow& row = GetParam();
    EXPECT_EQ(camera->setResolution(row.width, row.height), 0);
    EXPECT_EQ(camera->getProfile(), row.profile);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraResolutions,
    ::testing::Values(ResolutionRow { "QvgaSize", 320, 240, 5 }, ResolutionRow { "HdSize", 1280, 720, 0 },
        ResolutionRow { "NoProfileKeepsTheCurrent", 800, 600, 1 },
        ResolutionRow { "WidthAloneIsNotEnough", 640, 240, 1 }),
    [](const ::testing::TestParamInfo<ResolutionRow>& info) { return std::string(info.param.name); });

// Serves two tables with different units. Bitrates are asked in thousands and stored in single
// bits per second, so 600 becomes 600000; frame rates are the same number on both sides.
struct RateRow {
    const char* name;
    const char* profile;
    int asked;
    int working; // -1: unchanged
};

class CameraBitrates : public CameraManager, public ::testing::WithParamInterface<RateRow> { };

// A bitrate outside the range is dropped, not moved to the nearest limit: with WVGA, 100 and 2500
// leave the old value. Both ends belong to the range, so 400 and 2000 are taken.
TEST_P(CameraBitrates, OnlyBitratesInTheProfileRangeCount)
{
    const RateRow& row = GetParam();
    ASSERT_TRUE(camera->setProfile(row.profile));
    // The profile's own size is passed on, because the default size of configure() would switch
    // the camera back to WVGA.
    configure(camera->getWidth(), camera->getHeight());
    const int before = camera->getBitrate();
    camera->setBitrate(row.asked);
    EXPECT_EQ(camera->getBitrate(), row.working < 0 ? before : row.working);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraBitrates,
    ::testing::Values(RateRow { "InsideWvga", "WVGA", 600, 600000 }, RateRow { "WvgaMinimum", "WVGA", 400, 400000 },
        RateRow { "WvgaMaximum", "WVGA", 2000, 2000000 }, RateRow { "BelowWvga", "WVGA", 100, -1 },
        RateRow { "AboveWvga", "WVGA", 2500, -1 }, RateRow { "Zero", "WVGA", 0, -1 },
        RateRow { "Negative", "WVGA", -600, -1 }, RateRow { "InsideQcif", "QCIF", 100, 100000 }),
    [](const ::testing::TestParamInfo<RateRow>& info) { return std::string(info.param.name); });

class CameraFramerates : public CameraManager, public ::testing::WithParamInterface<RateRow> { };

// Unlike bitrates, frame rates are moved to the nearest limit: for CIF, 40 becomes 30 and 10
// becomes 15. Zero is the exception and changes nothing.
TEST_P(CameraFramerates, FrameRatesAreClampedToTheProfile)
{
    const RateRow& row = GetParam();
    ASSERT_TRUE(camera->setProfile(row.profile));
    // Med starts CIF at 22, which is neither of its limits, so a clamped value cannot be mistaken
    // for an unchanged one.
    camera->setFidelity(Fidelity::Med);
    configure(camera->getWidth(), camera->getHeight());
    const int before = camera->getFramerate();
    camera->setFramerate(row.asked);
    EXPECT_EQ(camera->getFramerate(), row.working < 0 ? before : row.working);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraFramerates,
    ::testing::Values(RateRow { "TooHighForCif", "CIF", 40, 30 }, RateRow { "TooLowForCif", "CIF", 10, 15 },
        RateRow { "InsideCif", "CIF", 25, 25 }, RateRow { "ZeroIsRefused", "CIF", 0, -1 },
        RateRow { "TooHighForHd", "HD", 30, 24 }),
    [](const ::testing::TestParamInfo<RateRow>& info) { return std::string(info.param.name); });

// The camera is not configured here, so the request for 20 is dropped and CIF keeps its Hi rate of
// 30. Image settings differ: they are stored even without a camera.
TEST_F(CameraManager, FrameRateIsNotStoredWithoutTheCamera)
{
    ASSERT_TRUE(camera->setProfile("CIF"));
    camera->setFramerate(20);
    EXPECT_EQ(camera->getFramerate(), 30);
}

// Each image setting: its setter, the table row's range, what the camera got.
struct SettingRow {
    const char* name;
    // A plain function pointer, which the table fills with lambdas that capture nothing. The
    // manager is passed in because it is not yet known when the table is built.
    bool (*setter)(IMXCameraManager&, int);
    int index;
    // Pointer to the member of the kit's controls that this setting ends up in, so one test body
    // can check each setting.
    int qic_controls::*control;
    int value;
    bool accepted;
};

class CameraSettings : public CameraManager, public ::testing::WithParamInterface<SettingRow> { };

// An accepted value must be stored and appear in the records of both devices. A refused one
// returns false and leaves the stored value alone; the device records are then not compared.
TEST_P(CameraSettings, ValuesInsideTheRangeReachTheCamera)
{
    const SettingRow& row = GetParam();
    configure();
    const int stored = camera->getSetting(row.index);
    EXPECT_EQ(row.setter(*camera, row.value), row.accepted);
    EXPECT_EQ(camera->getSetting(row.index), row.accepted ? row.value : stored);
    if (!row.accepted)
        return;
    for (const qic_dev* device : { &kitRecord(0), &kitRecord(1) })
        EXPECT_EQ(device->controls.*row.control, row.value) << device->dev_name;
}

// The rows sit on the edges of the ranges: brightness takes 255 but not 256, contrast 12 but not
// 13, hue 0 but not -1, saturation 63 but not 64, sharpness 8 but not 9, gamma 1 but not 0,
// backlight 9 but not 10.
INSTANTIATE_TEST_SUITE_P(Table, CameraSettings,
    ::testing::Values(SettingRow { "BrightnessLowest", [](IMXCameraManager& c, int v) { return c.setBrightness(v); }, 0,
                          &qic_controls::brightness, -255, true },
        SettingRow { "BrightnessHighest", [](IMXCameraManager& c, int v) { return c.setBrightness(v); }, 0,
            &qic_controls::brightness, 255, true },
        SettingRow { "BrightnessTooHigh", [](IMXCameraManager& c, int v) { return c.setBrightness(v); }, 0,
            &qic_controls::brightness, 256, false },
        SettingRow { "ContrastTwelve", [](IMXCameraManager& c, int v) { return c.setContrast(v); }, 1,
            &qic_controls::contrast, 12, true },
        SettingRow { "ContrastThirteen", [](IMXCameraManager& c, int v) { return c.setContrast(v); }, 1,
            &qic_controls::contrast, 13, false },
        SettingRow {
            "HueZero", [](IMXCameraManager& c, int v) { return c.setHue(v); }, 2, &qic_controls::hue, 0, true },
        SettingRow {
            "HueNegative", [](IMXCameraManager& c, int v) { return c.setHue(v); }, 2, &qic_controls::hue, -1, false },
        SettingRow { "SaturationTop", [](IMXCameraManager& c, int v) { return c.setSaturation(v); }, 3,
            &qic_controls::saturation, 63, true },
        SettingRow { "SaturationOver", [](IMXCameraManager& c, int v) { return c.setSaturation(v); }, 3,
            &qic_controls::saturation, 64, false },
        SettingRow { "SharpnessEight", [](IMXCameraManager& c, int v) { return c.setSharpness(v); }, 5,
            &qic_controls::sharpness, 8, true },
        SettingRow { "SharpnessNine", [](IMXCameraManager& c, int v) { return c.setSharpness(v); }, 5,
            &qic_controls::sharpness, 9, false },
        SettingRow {
            "GammaOne", [](IMXCameraManager& c, int v) { return c.setGamma(v); }, 6, &qic_controls::gamma, 1, true },
        SettingRow {
            "GammaZero", [](IMXCameraManager& c, int v) { return c.setGamma(v); }, 6, &qic_controls::gamma, 0, false },
        SettingRow { "BacklightNine", [](IMXCameraManager& c, int v) { return c.setBacklightCompensation(v); }, 7,
            &qic_controls::backlight, 9, true },
        SettingRow { "BacklightTen", [](IMXCameraManager& c, int v) { return c.setBacklightCompensation(v); }, 7,
            &qic_controls::backlight, 10, false }),
    [](const ::testing::TestParamInfo<SettingRow>& info) { return std::string(info.param.name); });

// The debug line of a refused value names its setter; brightness shows the
// refusal as rc=1, the others as rc=-1.
TEST_F(CameraManager, RefusedValuesAreLoggedWithTheirSetter)
{
    // Without a configured camera the setters return false even for good values, so the camera is
    // configured to make the range the reason for the refusal.
    configure();
    LogSink debug;
    debug.attach(kvLogGetLogger("zev.debug"));
    EXPECT_FALSE(camera->setBrightness(256));
    EXPECT_FALSE(camera->setGamma(0));
    EXPECT_FALSE(camera->setBacklightCompensation(10));
    debug.detach(kvLogGetLogger("zev.debug"));
    EXPECT_EQ(debug.count("IMXCameraManager::setBrightness: 256 rc=1"), 1) << ::testing::PrintToString(debug.lines());
    EXPECT_EQ(debug.count("IMXCameraManager::setGamma: 0 rc=-1"), 1);
    EXPECT_EQ(debug.count("IMXCameraManager::setBacklightCompensation: 10 rc=-1"), 1);
}

struct NameRow {
    const char* name;
    const char* text;
    int index;
};

class CameraSettingNames : public ::testing::TestWithParam<NameRow> { };

// The comparison ignores letter case and covers the length of the table's name, not of the given
// text. "whiteBalanceTemperature" therefore matches, while "white" is too short. Null gives -1 and
// must not be read.
TEST_P(CameraSettingNames, NamesMatchOverTheTableNamesLength)
{
    EXPECT_EQ(CameraTables::findSetting(GetParam().text), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraSettingNames,
    ::testing::Values(NameRow { "Exact", "gamma", CameraTables::Gamma },
        NameRow { "AnyLetterCase", "WHITEBALANCE", CameraTables::WhiteBalance },
        NameRow { "FurtherLetters", "whiteBalanceTemperature", CameraTables::WhiteBalance },
        NameRow { "PrefixAloneMatchesNothing", "white", -1 }, NameRow { "Unknown", "zoom", -1 },
        NameRow { "Null", nullptr, -1 }),
    [](const ::testing::TestParamInfo<NameRow>& info) { return std::string(info.param.name); });

TEST_F(CameraManager, ManualWhiteBalanceOnlyWhileAutomaticIsOff)
{
    configure();
    // Every configuration ends with automatic white balance on.
    EXPECT_TRUE(camera->isAutoWhiteBalance());
    EXPECT_EQ(kitRecord(1).controls.wb_auto, 1);
    // While automatic white balance is on, a temperature is neither applied nor stored, so the
    // setting still has its default of 6500.
    EXPECT_FALSE(camera->setWhiteBalanceTemp(4000));
    EXPECT_EQ(camera->getSetting(CameraTables::WhiteBalance), 6500);

    ASSERT_TRUE(camera->setAutoWhiteBalance(false));
    EXPECT_TRUE(camera->setWhiteBalanceTemp(4000));
    EXPECT_EQ(kitRecord(0).controls.wb_auto, 0);
    EXPECT_EQ(kitRecord(0).controls.wb_temp, 4000);
    // Automatic is off by now, so it is the value itself that is refused; the camera keeps 4000.
    EXPECT_FALSE(camera->setWhiteBalanceTemp(2700));
    EXPECT_EQ(kitRecord(0).controls.wb_temp, 4000);

    // Back to automatic and off again: the camera keeps the stored temperature.
    ASSERT_TRUE(camera->setAutoWhiteBalance(true));
    EXPECT_EQ(kitRecord(0).controls.wb_auto, 1);
    ASSERT_TRUE(camera->setAutoWhiteBalance(false));
    EXPECT_EQ(kitRecord(0).controls.wb_temp, 4000);

    // The next configuration turns automatic white balance on again.
    configure();
    EXPECT_TRUE(camera->isAutoWhiteBalance());
    EXPECT_EQ(kitRecord(0).controls.wb_auto, 1);
}

// setDefaults has to write to the devices, not just reset the stored values. Gamma goes from 2
// back to 7 and brightness from 100 to 0. Saturation was not changed here and must read its
// default of 32.
TEST_F(CameraManager, DefaultsGoBackToTheCamera)
{
    configure();
    ASSERT_TRUE(camera->setBrightness(100));
    ASSERT_TRUE(camera->setGamma(2));
    camera->setDefaults();
    EXPECT_EQ(camera->getSetting(CameraTables::Brightness), 0);
    EXPECT_EQ(kitRecord(0).controls.brightness, 0);
    EXPECT_EQ(kitRecord(1).controls.gamma, 7);
    EXPECT_EQ(kitRecord(1).controls.saturation, 32);
}

// False has two meanings for a setter. Here the value is in range and is stored, but there is no
// camera to apply it to; a value out of range also returns false but is not stored.
TEST_F(CameraManager, SettingsWithoutCameraAreStoredButNotApplied)
{
    EXPECT_FALSE(camera->setContrast(3));
    EXPECT_EQ(camera->getSetting(CameraTables::Contrast), 3);
}

// The raw device keeps 320x240 at 5 frames per second whatever the profile, which is the size the
// counting receiver expects. The H.264 device follows the profile, here CIF with 352x288, 500000
// bits and 30 frames per second. A later setBitrate(300) must reach its record as 300000 without
// another configuration.
TEST_F(CameraManager, ConfigurationWritesTheDeviceRecords)
{
    ASSERT_TRUE(camera->setProfile("CIF"));
    configure(352, 288);
    const qic_dev& raw = kitRecord(0);
    EXPECT_STREQ(raw.dev_name, "/dev/video0");
    EXPECT_EQ(raw.format, qicFourcc("YUYV"));
    EXPECT_EQ(raw.width, 320);
    EXPECT_EQ(raw.height, 240);
    EXPECT_EQ(raw.framerate, 5);
    EXPECT_EQ(raw.num_mmap_buffer, 12);
    const qic_dev& h264 = kitRecord(1);
    EXPECT_STREQ(h264.dev_name, "/dev/video1");
    EXPECT_EQ(h264.format, qicFourcc("MPEG"));
    EXPECT_EQ(h264.width, 352);
    EXPECT_EQ(h264.height, 288);
    EXPECT_EQ(h264.bitrate, 500000u);
    EXPECT_EQ(h264.framerate, 30);
    EXPECT_EQ(h264.gop, 15);
    EXPECT_EQ(h264.nalu_ref_idc, 3);
    EXPECT_EQ(h264.stream_format, 2);
    EXPECT_EQ(h264.stream_size_format, 1);
    camera->setBitrate(300);
    EXPECT_EQ(kitRecord(1).bitrate, 300000u);
}

TEST_F(CameraManager, MissingDeviceNodeIsAFailedConfiguration)
{
    ASSERT_EQ(::unlink(sysroot.path("/dev/video1").c_str()), 0);
    // setEncoder configures the camera when that has not been done, so the missing node shows up
    // here. The bus file reads "1" afterwards: the bus was switched on although the configuration
    // failed.
    EXPECT_EQ(camera->setEncoder(&receiver), -1);
    EXPECT_EQ(camera->getState(), CameraState::CAMERROR);
    EXPECT_FALSE(camera->isConfigured());
    EXPECT_EQ(sysroot.read(IMXCameraManager::c_busPath), "1");
}

TEST_F(CameraManager, BusSwitchWritesTheGpioUnderTheSystemRoot)
{
    camera->switchCameraBus(true, false);
    EXPECT_EQ(sysroot.read(IMXCameraManager::c_busPath), "1");
    camera->switchCameraBus(false, false);
    EXPECT_EQ(sysroot.read(IMXCameraManager::c_busPath), "0");

    configure();
    ASSERT_EQ(camera->setEncoder(&receiver), 0);
    ASSERT_NE(camera->startCapture(), 0u);
    // The "x" is a marker the manager does not write itself. If it is still there after the call,
    // the switch left the bus alone during the capture; with the second argument true it writes
    // even then.
    sysroot.write(IMXCameraManager::c_busPath, "x");
    camera->switchCameraBus(false, false);
    EXPECT_EQ(sysroot.read(IMXCameraManager::c_busPath), "x");
    camera->switchCameraBus(true, true);
    EXPECT_EQ(sysroot.read(IMXCameraManager::c_busPath), "1");
    // Releasing has to end the running capture as well as switch the bus off, hence the check for
    // IDLE.
    EXPECT_TRUE(camera->releaseCamera(false));
    EXPECT_EQ(sysroot.read(IMXCameraManager::c_busPath), "0");
    EXPECT_EQ(camera->getState(), CameraState::IDLE);
}

TEST_F(CameraManager, CaptureHandsBothStreamsToTheReceiver)
{
    ASSERT_EQ(camera->setEncoder(&receiver), 0);
    EXPECT_EQ(camera->getState(), CameraState::IDLE);
    // The thread's start line goes to this logger, so it is enabled and the sink attached before
    // startCapture.
    Logger::Instance()->Enable("phal");
    LogSink lines;
    lines.attach(kvLogGetLogger("zev.phal"));
    const KvTid capture = camera->startCapture();
    ASSERT_NE(capture, 0u);
    EXPECT_EQ(camera->getState(), CameraState::CAPTURING);
    // A second start finds it capturing and starts no thread.
    EXPECT_EQ(camera->startCapture(), 0u);
    // Frames prove that the thread is running before its name is looked up. Linux keeps 15
    // characters of a thread name, so "cThreadCameraCapture" is expected as "cThreadCameraCa".
    ASSERT_TRUE(eventually([&] { return receiver.yuv.load() >= 2; }, 30s));
    // The capture thread (detached) is the one its start line names.
    EXPECT_EQ(startedThreadsName(lines.lines(), "cThreadCameraCapture"), "cThreadCameraCa");
    EXPECT_EQ(lines.count("Started thread[cThreadCameraCapture], tid[" + std::to_string(capture) + "]"), 1);
    lines.detach(kvLogGetLogger("zev.phal"));
    camera->enableh264Capture();
    ASSERT_TRUE(eventually([&] { return receiver.h264.load() >= 5; }, 30s));
    EXPECT_EQ(receiver.wrong.load(), 0);

    // The first stop succeeds and leaves SHUTDOWN, closing gives IDLE, and a stop with no capture
    // running returns false.
    EXPECT_TRUE(camera->stopCapture());
    EXPECT_EQ(camera->getState(), CameraState::SHUTDOWN);
    camera->closeCamera();
    EXPECT_EQ(camera->getState(), CameraState::IDLE);
    EXPECT_FALSE(camera->stopCapture());
    // The counts are taken before the release and compared after it, so a thread still delivering
    // in between would be noticed.
    const int yuv = receiver.yuv.load();
    const int h264 = receiver.h264.load();
    // The thread has ended: nothing more arrives once the kit is released.
    camera->releaseCamera(true);
    EXPECT_EQ(receiver.yuv.load(), yuv);
    EXPECT_EQ(receiver.h264.load(), h264);
    Logger::Instance()->Disable("phal");
}

TEST_F(CameraManager, ProfileChangeWhileCapturingKeepsTheThread)
{
    ASSERT_EQ(camera->setEncoder(&receiver), 0);
    ASSERT_NE(camera->startCapture(), 0u);
    camera->enableh264Capture();
    ASSERT_TRUE(eventually([&] { return receiver.h264.load() >= 2; }, 30s));
    // Low fidelity takes WVGA from 2000000 to 400000. The new rate must reach the device record
    // while the state stays CAPTURING.
    camera->setFidelity(Fidelity::Low);
    EXPECT_EQ(camera->getState(), CameraState::CAPTURING);
    EXPECT_EQ(kitRecord(1).bitrate, 400000u);
    // Counting from here makes the wait depend on frames that arrive after the change, not on
    // those already received.
    const int before = receiver.h264.load();
    ASSERT_TRUE(eventually([&] { return receiver.h264.load() >= before + 2; }, 30s));
    camera->sendIFrame();
    EXPECT_EQ(kitRecord(1).controls.iframe_requests, 1);
    EXPECT_TRUE(camera->stopCapture());
}

// A new size cannot be applied in passing like a new bitrate: the camera is configured again and
// the capture goes on without another startCapture. 352x288 is the CIF size, hence profile 4.
TEST_F(CameraManager, ResolutionChangeWhileCapturingConfiguresAfreshAndCapturesOn)
{
    ASSERT_EQ(camera->setEncoder(&receiver), 0);
    ASSERT_NE(camera->startCapture(), 0u);
    camera->enableh264Capture();
    ASSERT_TRUE(eventually([&] { return receiver.h264.load() >= 2; }, 30s));
    EXPECT_EQ(camera->setResolution(352, 288), 0);
    EXPECT_EQ(camera->getProfile(), 4);
    EXPECT_EQ(camera->getState(), CameraState::CAPTURING);
    EXPECT_EQ(kitRecord(1).width, 352);
    EXPECT_EQ(kitRecord(1).height, 288);
    const int before = receiver.h264.load();
    EXPECT_TRUE(eventually([&] { return receiver.h264.load() >= before + 2; }, 30s));
    // The raw pictures must keep their 153600 bytes across the change; a frame of another length
    // would have been counted as wrong.
    EXPECT_EQ(receiver.wrong.load(), 0);
}

} // namespace
