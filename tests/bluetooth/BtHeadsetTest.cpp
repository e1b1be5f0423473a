// A headset through the BlueZ stand-in: its connection gives the sound device
// "BT HS", its speaker gain (0..15) sets the volume in use (0..100), and the
// hands-free call events go both ways through "org.bluez.TelephonyQEL".
#include "audio/AudioMixer.h"
#include "audio/SoundManager.h"
#include "bluetooth/BtMachine.h"
#include "core/App.h"
#include "core/SetupInterface.h"
#include "core/SoundManagerInterface.h"
#include "event/BluetoothEvent.h"
#include "settings/LocalInfo.h"
#include "support/BluezPeers.h"
#include "support/CategoryLogLines.h"
#include "support/KvTestUtil.h"
#include "support/ServiceSlot.h"

#include "BtServiceSlots.h"
#include "FakeBluetoothPage.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

constexpr const char* c_headset = "00:2A:00:00:00:01";

// Records what the machine asks of the sound manager. The test body polls while signals are being
// handled, so the lists are guarded by a lock and handed out as copies.
class FakeSound : public SoundManagerInterface {
public:
    bool addAudioDev(SoundManagerDeviceType type, GfString name, GfString playback, GfString capture, void* mixer,
        GfString voipPlayback, GfString voipCapture) override
    {
        // Each call becomes one line of text. The mixer is noted just as present or absent, since
        // its address changes from run to run, and the brackets make empty VoIP names visible.
        std::lock_guard<std::mutex> hold(m_lock);
        m_added.push_back(std::to_string(type) + " " + name.c_str() + " " + playback.c_str() + " " + capture.c_str()
            + " " + (mixer ? "mixer" : "none") + " [" + voipPlayback.c_str() + "] [" + voipCapture.c_str() + "]");
        // A refused call has been recorded by now as well; m_accept decides the answer alone.
        return m_accept;
    }
    bool removeAudioDev(SoundManagerDeviceType type) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_removed.push_back(type);
        return true;
    }
    std::vector<std::string> added()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_added;
    }
    std::vector<int> removed()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_removed;
    }
    std::atomic<bool> m_accept { true };

private:
    std::mutex m_lock;
    std::vector<std::string> m_added;
    std::vector<int> m_removed;
};

// Counts the refreshes, which the tests also use as a sign that a connection change has been
// handled, and answers whether VoIP is active, which selects the volume a gain change applies to.
class FakeSetup : public SetupInterface {
public:
    void showSetupPage() override { }
    void refreshAudioDevices() override { ++m_audioRefreshes; }
    void updateVolumeTexts() override { ++m_volumeRefreshes; }
    bool isVoipActive() override { return m_voip; }

    std::atomic<int> m_audioRefreshes { 0 };
    std::atomic<int> m_volumeRefreshes { 0 };
    std::atomic<bool> m_voip { false };
};

class BtHeadsetTest : public SysRootTest {
protected:
    void SetUp() override
    {
        // The machine's own: the application's registry holds neither.
        slots.sound = &sound;
        slots.setup = &setup;
        // Both volumes start at 50, so a gain test can tell which of the two was changed. The
        // settings object is shared, so the values are set again for each test.
        settings->setWaveVolume(50, LocalInfo::BluetoothHeadset);
        settings->setVoipVolume(50, LocalInfo::BluetoothHeadset);
        ASSERT_TRUE(bus.ready());
        ASSERT_TRUE(bluez.ready());
        // The adapter and the device must exist before start(), which looks for the default
        // adapter; without one the machine would not count as started.
        ASSERT_TRUE(bluez.command("adapter hci0"));
        ASSERT_TRUE(bluez.command(std::string("device hci0 ") + c_headset + " audio-card Headset paired"));
        machine.start();
        ASSERT_TRUE(machine.isStarted());
    }
    void TearDown() override
    {
        // The application object outlives the fixture, so events left in its queue would reach the
        // next test. Whoever takes an event from the queue must delete it.
        App* app = App::getInstance();
        while (app->queuedEventCount() > 0)
            delete app->getNextEvent();
    }

    // Sends one Headset property change and waits until the log has grown. A timeout is not
    // reported here, so the caller has to check the effect. A failed ASSERT_TRUE ends this helper
    // but not the calling test.
    void headset(const std::string& key, const std::string& type, const std::string& value)
    {
        // The size is taken before the command; taken after it, a quick handler could have logged
        // already and the wait would run to its limit.
        const size_t before = log.text().size();
        ASSERT_TRUE(
            bluez.command(std::string("prop ") + c_headset + " org.bluez.Headset " + key + " " + type + " " + value));
        // The handler's last line shows that it has run.
        eventually(
            [&] { return log.text().size() != before; }, std::chrono::seconds(10), std::chrono::milliseconds(10));
    }
    bool waitLog(const std::string& text)
    {
        return eventually([&] { return log.contains(text); }, std::chrono::seconds(10), std::chrono::milliseconds(10));
    }

    LocalInfo* settings = LocalInfo::getInstance();
    // Declared ahead of the machine, so lines logged while the machine is built are caught as
    // well.
    CategoryLogLines log { "debug" };
    FakeSound sound;
    FakeSetup setup;
    BtServiceSlots slots;
    bttest::PrivateBus bus { sysroot };
    bttest::MockBluez bluez { bus };
    FakeBluetoothPage page;
    // Declared last, so it is destroyed first, while the page, the slots and the bus it uses still
    // exist. It takes services() before SetUp fills the slots, which therefore has to happen
    // before start().
    BtMachine machine { &page, slots.services() };
};

TEST_F(BtHeadsetTest, AConnectedHeadsetIsTheSoundDeviceBtHsUntilItDisconnects)
{
    machine.connectDevice(c_headset);
    EXPECT_TRUE(bluez.waitFor(std::string("CALL org.bluez.Headset.Connect ") + c_headset)) << bluez.output();
    ASSERT_TRUE(bluez.command(std::string("prop ") + c_headset + " org.bluez.Headset Connected bool true"));
    ASSERT_TRUE(page.waitFor(std::string("update ") + c_headset + " 1")) << page.text();
    // The page's line and the audio refresh are separate steps, so seeing the first does not prove
    // the second. The wait ends on any refresh and the check below demands exactly one.
    eventually([&] { return setup.m_audioRefreshes != 0; }, std::chrono::seconds(10), std::chrono::milliseconds(10));
    // The leading 3 is the device type as a number, the same one that removeAudioDev receives
    // later.
    EXPECT_EQ(sound.added(), (std::vector<std::string> { "3 BT HS plug:pulse plug:pulse mixer [] []" }));
    EXPECT_EQ(setup.m_audioRefreshes, 1);

    ASSERT_TRUE(bluez.command(std::string("prop ") + c_headset + " org.bluez.Headset Connected bool false"));
    ASSERT_TRUE(page.waitFor(std::string("update ") + c_headset + " 0")) << page.text();
    eventually([&] { return setup.m_audioRefreshes >= 2; }, std::chrono::seconds(10), std::chrono::milliseconds(10));
    EXPECT_EQ(sound.removed(), (std::vector<int> { 3 }));
    EXPECT_EQ(setup.m_audioRefreshes, 2);

    // A sound device the sound manager refuses is cleaned up; the page still shows the connection.
    sound.m_accept = false;
    ASSERT_TRUE(bluez.command(std::string("prop ") + c_headset + " org.bluez.Headset Connected bool true"));
    EXPECT_TRUE(waitLog("BtMachine::headsetServicePropertyChanged  failed to add sound device, cleaning up"));
}

// The program's own sound manager, which keeps one device per type: a
// headset that reports "Connected" again (or a second headset) replaces the
// mixer the manager uses, and the manager never keeps the one that went.
class BtHeadsetSoundTest : public BtHeadsetTest {
protected:
    // The base starts the machine with the fake in the slot; the swap comes before any connection
    // is reported, so the real manager sees every one of them.
    void SetUp() override
    {
        BtHeadsetTest::SetUp();
        // In the fake's place; no sound output, no thread.
        m_program = std::make_unique<SoundManager>(calls.ref(), false);
        sound = m_program.get();
        slots.sound = sound;
    }
    void TearDown() override
    {
        // Gone before the machine, as the program's goes before its pages.
        slots.sound = nullptr;
        // The slot is already empty, so the machine cannot reach the manager while it is being
        // destroyed.
        m_program.reset();
        BtHeadsetTest::TearDown();
    }
    // The refreshes argument is a running total, not an increase: the count is never reset, and
    // each handled change adds one, which gives 1, 2 and 3 in the test below.
    void connected(bool on, int refreshes)
    {
        ASSERT_TRUE(bluez.command(
            std::string("prop ") + c_headset + " org.bluez.Headset Connected bool " + (on ? "true" : "false")));
        ASSERT_TRUE(eventually([&] { return setup.m_audioRefreshes == refreshes; })) << log.text();
    }

    // Hides the fake of the same name in the base class, so tests here talk to the real manager.
    SoundManager* sound = nullptr;

private:
    ServiceSlot<IntercomInterface> calls;
    // Declared after calls, whose reference it is built with, so it would also be destroyed before
    // it.
    std::unique_ptr<SoundManager> m_program;
};

TEST_F(BtHeadsetSoundTest, ARepeatedConnectionLeavesTheSoundManagerALiveMixer)
{
    connected(true, 1);
    ASSERT_TRUE(sound->checkAudioDevExists(SoundDeviceBtHeadset));
    ASSERT_NE(sound->getMixer(SoundDeviceBtHeadset), nullptr);

    // No disconnection comes in between, so the manager still has a device of this type when the
    // second one is added.
    connected(true, 2);
    EXPECT_FALSE(log.contains("failed to add sound device")) << log.text();
    ASSERT_TRUE(sound->checkAudioDevExists(SoundDeviceBtHeadset));
    // The mixer is fetched again because the earlier pointer may belong to the one that was
    // replaced. Asking it for its type uses the object itself, not just its address.
    AudioMixer* mixer = sound->getMixer(SoundDeviceBtHeadset);
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->getDeviceType(), SoundDeviceBtHeadset);
    EXPECT_EQ(sound->getPlaybackDevice(SoundDeviceBtHeadset), GfString("plug:pulse"));

    connected(false, 3);
    EXPECT_FALSE(sound->checkAudioDevExists(SoundDeviceBtHeadset));
    EXPECT_EQ(sound->getMixer(SoundDeviceBtHeadset), nullptr);
}

// The two volumes are those expected afterwards, and the log line tells a volume that was set from
// one that was left alone.
struct GainCase {
    const char* name;
    bool voip;
    int gain;
    int wave;
    int voipVolume;
    const char* line;
};

// The fixture is a plain one, so the parameter support is added as a second base.
class BtHeadsetGain : public BtHeadsetTest, public ::testing::WithParamInterface<GainCase> { };

TEST_P(BtHeadsetGain, SetsTheVolumeInUse)
{
    const GainCase& c = GetParam();
    // Must be set before the gain is sent, because it is read while the change is handled.
    setup.m_voip = c.voip;
    headset("SpeakerGain", "uint16", std::to_string(c.gain));
    EXPECT_TRUE(waitLog(c.line)) << log.text();
    // Both volumes are checked, so a gain written to the wrong one is noticed.
    EXPECT_EQ(settings->getWaveVolume(LocalInfo::BluetoothHeadset), c.wave);
    EXPECT_EQ(settings->getVoipVolume(LocalInfo::BluetoothHeadset), c.voipVolume);
    EXPECT_TRUE(log.contains("Speaker Gain change of: " + std::to_string(c.gain)));
}

// Gain 15 is 100 percent, and 7 is 7 * 100 / 15 = 46.7, stored as 47. Gain 8 would be 53.3, yet
// the stored 50 stays: it equals 7.5 gain steps, which rounds to 8, so the volume counts as
// already set.
INSTANTIATE_TEST_SUITE_P(Gains, BtHeadsetGain,
    ::testing::Values(GainCase { "Full", false, 15, 100, 50,
                          "BtMachine::headsetServicePropertyChanged:: VOIP is NOT active. Setting wave Volume." },
        GainCase { "Seven", false, 7, 47, 50,
            "BtMachine::headsetServicePropertyChanged:: VOIP is NOT active. Setting wave Volume." },
        GainCase { "Zero", false, 0, 0, 50,
            "BtMachine::headsetServicePropertyChanged:: VOIP is NOT active. Setting wave Volume." },
        GainCase { "SameAsStored", false, 8, 50, 50,
            "BtMachine::headsetServicePropertyChanged:: VOIP is NOT active. Wave Volume ALREADY set." },
        GainCase { "VoipFull", true, 15, 50, 100,
            "BtMachine::headsetServicePropertyChanged:: VOIP is active. Setting VOIP Volume." },
        GainCase { "VoipSame", true, 8, 50, 50,
            "BtMachine::headsetServicePropertyChanged:: VOIP is active. VOIP Volume ALREADY set." }),
    [](const ::testing::TestParamInfo<GainCase>& info) { return std::string(info.param.name); });

TEST_F(BtHeadsetTest, CallEventsGoToTheHeadsetAndItsButtonsComeBackAsEvents)
{
    machine.audioGatewayEvent(0);
    machine.audioGatewayEvent(1);
    machine.audioGatewayEvent(2);
    machine.audioGatewayEvent(3);
    machine.audioGatewayEvent(7);
    // CallAnswered belongs to the last known event, so once it has arrived the output holds the
    // earlier calls too. Events 0 to 3 stand for incoming, outgoing, cancelled and answered, as
    // the order below shows.
    ASSERT_TRUE(bluez.waitFor("CALL org.bluez.TelephonyQEL.CallAnswered")) << bluez.output();
    const std::string calls = bluez.output();
    const size_t incoming = calls.find("CALL org.bluez.TelephonyQEL.IncomingCall No ID");
    const size_t outgoing = calls.find("CALL org.bluez.TelephonyQEL.OutgoingCall No ID");
    const size_t cancel = calls.find("CALL org.bluez.TelephonyQEL.CancelCall");
    ASSERT_NE(incoming, std::string::npos) << calls;
    // A call that was not found has the position npos, the largest size_t, and so fails as the
    // left side of the next comparison.
    EXPECT_LT(incoming, outgoing);
    EXPECT_LT(outgoing, cancel);
    EXPECT_LT(cancel, calls.find("CALL org.bluez.TelephonyQEL.CallAnswered"));
    EXPECT_TRUE(waitLog("BtMachine::audioGatewayEvent()  -- Unknown AG event: 7"));

    ASSERT_TRUE(bluez.command("ag CallAnswer"));
    ASSERT_TRUE(bluez.command("ag VoiceDial"));
    ASSERT_TRUE(bluez.command("ag CallTerminated"));
    ASSERT_TRUE(bluez.command("ag LastNumRedialReq"));
    // Waits for the last button's event, so the queue is complete before it is emptied. The number
    // is logged in hexadecimal and is the 0x10 expected below.
    ASSERT_TRUE(waitLog("BtMachine::reportAudioGatewayEvent()  -- Posted event: 10")) << log.text();
    std::vector<uint32_t> kinds;
    App* app = App::getInstance();
    // Other kinds of event may be queued as well; they are skipped by the cast but still deleted.
    while (app->queuedEventCount() > 0) {
        Event* event = app->getNextEvent();
        if (auto* bluetooth = dynamic_cast<BluetoothEvent*>(event)) {
            EXPECT_EQ(bluetooth->getExtendedType(), ExtendedEvent::BluetoothEvent);
            EXPECT_TRUE(bluetooth->getText().empty());
            kinds.push_back(bluetooth->getCode());
        }
        delete event;
    }
    // Four buttons were pressed but three events are expected, so one of the four posts nothing.
    EXPECT_EQ(kinds, (std::vector<uint32_t> { 1, 2, 0x10 }));
    std::vector<uint32_t> values;
    // The code of an event and its custom value are different numbers: 0x10 maps to 4, and a code
    // without a mapping, such as 3, gives 0.
    for (uint32_t kind : kinds)
        values.push_back(BluetoothEvent::customEventValue(kind));
    EXPECT_EQ(values, (std::vector<uint32_t> { 1, 2, 4 }));
    EXPECT_EQ(BluetoothEvent::customEventValue(3), 0u);
}

} // namespace
