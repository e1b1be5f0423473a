// The sound manager: ids, one pending request that cuts the sound playing,
// the u-law companion during a call, and the device registry as the master
// hears of it on port 1.
#include "audio/SoundManager.h"
#include "ThreadStartLines.h"
#include "audio/AlsaTestRoot.h"
#include "audio/AudioMixer.h"
#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "core/App.h"
#include "core/IntercomInterface.h"
#include "event/Router.h"
#include "event/StringCommandDispatcher.h"
#include "settings/LocalInfo.h"
#include "support/Eventually.h"
#include "support/LogSink.h"
#include "support/ServiceSlot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;

// Each line is kept as "port:text", for example "1:AUDIO-ACTIVE,1", so a test compares port,
// wording and order in one go. The mutex lets lines arrive on one thread while the test takes them
// on another.
class PortOneRecorder : public Router {
public:
    int stringInput(uint16_t port, const nStringVariant* text) override
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::to_string(port) + ":" + std::string(text->view()));
        return 0;
    }
    std::vector<std::string> taken()
    {
        std::lock_guard lock(m_mutex);
        // Moving out of the vector leaves the member empty, so each call returns just the lines
        // that came since the call before.
        return std::move(m_lines);
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// The call is active from the start, so a test enters a call simply by pointing calls.held at this
// object.
class FakeCall : public IntercomInterface {
public:
    bool isCallActive() override { return active; }
    bool isMicMuted() override { return muted; }
    bool active = true;
    bool muted = false;
};

GfString gf(const std::string& text)
{
    return GfString(text.c_str());
}

// The members exist before SetUp runs, so the ALSA root is in place when the manager is built. The
// manager starts with an empty intercom slot and no device; a test adds what it needs.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // LocalInfo is a singleton that outlives the test, so the old selection is saved here and
        // put back in TearDown.
        m_audioSelect = LocalInfo::getInstance()->get(&LocalRecord::audioSelect);
        LocalInfo::getInstance()->setAudioSelect(1);
        StringCommandDispatcher* strings = StringCommandDispatcher::getInstance();
        // The recorder is registered and switched on for port 1 before the manager is built, so
        // that no announcement of the manager comes too early to be recorded.
        strings->registerRouter(&master, 1);
        nStringVariant on(1);
        on = StringCommandDispatcher::c_receiveOn;
        strings->receiveCommand(1, &on);
        // The manager gets a reference to the slot, not to a call. A test can fill calls.held
        // later and the manager sees it.
        manager = new SoundManager(calls.ref());
        App::getInstance()->setSoundManager(manager);
    }
    void TearDown() override
    {
        App::getInstance()->setSoundManager(nullptr);
        StringCommandDispatcher::getInstance()->unregisterRouter(&master, 1);
        LocalInfo::getInstance()->setAudioSelect(m_audioSelect);
    }

    // An ASSERT that fails in here ends this helper alone; the calling test goes on to its next
    // line.
    void addInternal(const char* pcm)
    {
        ASSERT_TRUE(manager->addAudioDev(SoundDeviceInternal, "Internal", pcm, "hw:0,0", nullptr, "", ""));
        ASSERT_TRUE(manager->setAudio(SoundDeviceInternal));
    }
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. At 8 kHz mono and
    // 16 bits a tone takes 16000 bytes a second, so 0.25 s gives 4000.
    std::string tone(const char* name, double seconds, int frequency)
    {
        const std::string file = alsa.root().path(std::string("/tmp/") + name);
        EXPECT_TRUE(AlsaTestRoot::run("sox -n -r 8000 -c 1 -b 16 " + file + " synth " + std::to_string(seconds)
            + " sine " + std::to_string(frequency)));
        return file;
    }
    // Reads the output again on every call, so it can be polled while a sound plays.
    long outSize() const { return static_cast<long>(alsa.readOut().size()); }

    AlsaTestRoot alsa;
    PortOneRecorder master;
    // The manager's own: the application's registry holds no intercom.
    FakeCall call;
    ServiceSlot<IntercomInterface> calls;
    SoundManager* manager = nullptr;

private:
    uint16_t m_audioSelect = 0;
};

TEST(SoundManagerWithoutSound, PlaysNothingAndHasNoThread)
{
    const ServiceSlot<IntercomInterface> calls;
    SoundManager manager(calls.ref(), false);
    EXPECT_FALSE(manager.hasThread());
    EXPECT_EQ(manager.playSound("/nowhere/a.wav"), 0);
}

// The inner block destroys the manager before the sink is detached, so the lines of its whole life
// are captured, and exactly one of them may be a thread start.
TEST(SoundManagerThread, StartsThroughTheThreadLayerAndSaysItsStack)
{
    LogSink lines;
    KvLogger* phal = Logger::Instance()->categoryLogger(LogCat::Phal);
    lines.attach(phal);
    {
        const ServiceSlot<IntercomInterface> calls;
        SoundManager manager(calls.ref());
        EXPECT_TRUE(manager.hasThread());
    }
    lines.detach(phal);
    EXPECT_EQ(threadStartLines(lines, "SoundManager"), 1);
}

// An id belongs to a path: loading a.wav again gives 1, not 3. A failed load gives 0, the second
// time as well, and neither 0 nor the unissued 7 can be played.
TEST_F(SoundManagerTest, IdsStartAtOneAreKeptPerPathAndMissingFilesGetNone)
{
    const std::string a = tone("a.wav", 0.01, 440);
    const std::string b = tone("b.wav", 0.01, 440);
    EXPECT_EQ(manager->loadSound(gf(a)), 1);
    EXPECT_EQ(manager->loadSound(gf(b)), 2);
    EXPECT_EQ(manager->loadSound(gf(a)), 1);
    EXPECT_EQ(manager->loadSound(gf(alsa.root().path("/tmp/missing.wav"))), 0);
    EXPECT_EQ(manager->loadSound(gf(alsa.root().path("/tmp/missing.wav"))), 0);
    EXPECT_FALSE(manager->playSoundById(0));
    EXPECT_FALSE(manager->playSoundById(7));
}

TEST_F(SoundManagerTest, PlaysByIdOnTheCurrentDevice)
{
    addInternal("zevraw");
    // The upper-case extension is deliberate: it has to be recognised like ".wav".
    const std::string a = tone("a.WAV", 0.25, 440);
    const int id = manager->loadSound(gf(a));
    ASSERT_TRUE(manager->playSoundById(id));
    // 0.25 s of 8 kHz 16-bit mono, completed to whole periods.
    ASSERT_TRUE(eventually([&] { return outSize() >= 4000 && manager->getPlayingSoundId() == 0; }));
    EXPECT_GE(outSize(), 4000);
}

// The renamed file still holds valid WAV data, so the extension alone decides that it stays
// silent. "ab" covers a name too short to hold an extension.
TEST_F(SoundManagerTest, UnknownExtensionsPlayNothing)
{
    addInternal("zevraw");
    const std::string wav = tone("a.wav", 0.01, 440);
    const std::string ogg = alsa.root().path("/tmp/a.ogg");
    ASSERT_EQ(std::rename(wav.c_str(), ogg.c_str()), 0);
    manager->playSound(gf(ogg));
    manager->playSound("ab");
    // Nothing signals that a request was dropped, so the test allows some time and then checks
    // that no output file was created.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(alsa.root().exists("/tmp/out.raw"));
}

// A WAV file of one constant 16-bit sample: easy to find in what was played.
std::string constantWave(const TempSysRoot& root, const char* name, int16_t value, int frames)
{
    Bytes wav;
    // WAV fields are little-endian, low byte first: the sample 0x1234 is stored as 34 12.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        wav.push_back(static_cast<unsigned char>(v));
        wav.push_back(static_cast<unsigned char>(v >> 8));
    };
    const uint32_t data = static_cast<uint32_t>(frames) * 2;
    wav.insert(wav.end(), { 'R', 'I', 'F', 'F' });
    // The RIFF size leaves out its own 8 bytes of tag and length, so the 44-byte header counts as
    // 36. For 4000 frames the data is 8000 bytes and this field 8036.
    put32(36 + data);
    wav.insert(wav.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    // The format chunk is 16 bytes long: PCM, one channel, 8000 frames and 16000 bytes a second, 2
    // bytes a frame, 16 bits a sample.
    put32(16);
    put16(1);
    put16(1);
    put32(8000);
    put32(16000);
    put16(2);
    put16(16);
    wav.insert(wav.end(), { 'd', 'a', 't', 'a' });
    put32(data);
    for (int i = 0; i < frames; ++i)
        put16(static_cast<uint16_t>(value));
    const std::string path = root.path(std::string("/tmp/") + name);
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    return path;
}

// The marker must begin before byte 114304 (16384 + 65536 + 32384), under a quarter of the long
// tone. If no marker is found, npos exceeds that bound and the check fails as well.
TEST_F(SoundManagerTest, ASecondRequestCutsTheFirst)
{
    addInternal("zevpipe");
    alsa.makeFifo();
    // Held open for reading and writing all along: each play opens the FIFO
    // at once, and what the plays write arrives in one stream, in order.
    const int card = ::open(alsa.fifo().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(card, 0);
    const std::string longTone = tone("long.wav", 30, 440);
    // A sine may touch this value for a sample, but it cannot hold it for 4000 in a row, so a full
    // run can only be the short sound.
    constexpr int16_t c_marker = 0x1234;
    constexpr int c_markerFrames = 4000;
    const std::string shortSound = constantWave(alsa.root(), "short.wav", c_marker, c_markerFrames);

    // Never cleared, so offsets into it count from the first byte the card received.
    Bytes heard;
    // Reads until the stream holds at least bytes, or the deadline.
    auto hear = [&](std::size_t bytes, std::function<bool()> done) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        unsigned char buffer[4096];
        // Both conditions must hold. Passing 0 bytes leaves the decision to done(), and a done()
        // that is always true leaves it to the count.
        while (heard.size() < bytes || !done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // The descriptor is non-blocking, so an empty FIFO gives -1 instead of hanging, and
            // the deadline is still checked every 2 ms.
            const ssize_t r = ::read(card, buffer, sizeof buffer);
            if (r > 0)
                heard.insert(heard.end(), buffer, buffer + r);
            else
                std::this_thread::sleep_for(2ms);
        }
        return true;
    };
    auto markerRun = [&]() {
        std::size_t run = 0;
        for (std::size_t i = 0; i + 1 < heard.size(); i += 2) {
            // Two bytes make one sample, low byte first; any other value starts the count again,
            // so only an unbroken run reaches 4000.
            run = static_cast<int16_t>(heard[i] | heard[i + 1] << 8) == c_marker ? run + 1 : 0;
            // i is at the run's last sample, so the start lies 8000 bytes before i + 2. A run
            // ending at i = 27998 began at byte 20000.
            if (run == c_markerFrames)
                return i + 2 - c_markerFrames * 2;
        }
        return std::string::npos;
    };

    const int first = manager->playSound(gf(longTone));
    // About one second of the tone has to arrive first, so that the second request really
    // interrupts a sound in progress.
    ASSERT_TRUE(hear(16384, [] { return true; }));
    EXPECT_EQ(manager->getPlayingSoundId(), first);
    // From another thread: the request may wait for the card to take what
    // the stopped play has already handed it.
    auto second = std::async(std::launch::async, [&] { return manager->playSound(gf(shortSound)); });
    // The card takes nothing while the stop is on its way, so the bytes of
    // the long tone after it are what was already in flight.
    second.wait_for(2s);
    ASSERT_TRUE(hear(0, [&] { return markerRun() != std::string::npos; }));
    EXPECT_EQ(second.wait_for(20s), std::future_status::ready);
    ::close(card);
    // The long tone ends after what the pipe and a period held, far short of
    // its 480000 bytes, and the new sound follows whole.
    EXPECT_LT(markerRun(), 16384u + 65536u + 2u * 8096u * 2u);
}

TEST_F(SoundManagerTest, DuringACallAWavRequestPlaysItsUlawCompanion)
{
    addInternal("zevraw");
    calls.held = &call;
    const std::string companion = alsa.root().path("/opt/sounds/ring.ul");
    ASSERT_TRUE(AlsaTestRoot::run("mkdir -p " + alsa.root().path("/opt/sounds")));
    // 0.2 s of u-law is 1600 one-byte samples. Played as 16-bit samples they make the 3200 bytes
    // awaited below.
    ASSERT_TRUE(AlsaTestRoot::run("sox -n -r 8000 -c 1 -t ul " + companion + " synth 0.2 sine 440"));
    // Only the base name of the request counts: directory and extension are replaced, so a bare
    // "ring.wav" leads to the same companion.
    EXPECT_EQ(std::string(SoundManager::ulawCompanion("/usr/share/a/ring.wav")), companion);
    EXPECT_EQ(std::string(SoundManager::ulawCompanion("ring.wav")), companion);
    manager->playSound("/usr/share/a/ring.wav");
    ASSERT_TRUE(eventually([&] { return outSize() >= 3200; }));
    // An MP3 request plays nothing while the call holds the speech path.
    ASSERT_TRUE(eventually([&] { return manager->getPlayingSoundId() == 0; }));
    // The file is removed only once the companion has finished; if it exists again later, the MP3
    // request must have written it.
    std::remove(alsa.out().c_str());
    const std::string mp3 = alsa.root().path("/tmp/a.mp3");
    ASSERT_TRUE(
        AlsaTestRoot::run("sox -n -r 44100 -c 1 -b 16 " + alsa.root().path("/tmp/a.wav") + " synth 0.1 sine 440"));
    // A real MP3 is encoded, so the silence cannot come from an unreadable file.
    ASSERT_TRUE(AlsaTestRoot::run("lame --quiet " + alsa.root().path("/tmp/a.wav") + " " + mp3));
    manager->playSound(gf(mp3));
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(alsa.root().exists("/tmp/out.raw"));
}

// The mute is changed after the call was handed over, so the manager has to ask the intercom each
// time rather than remember an answer. With an empty slot the answer is false.
TEST_F(SoundManagerTest, TheIntercomsMicrophoneMuteIsTheOneOfTheIntercomItWasHanded)
{
    EXPECT_FALSE(manager->isIntercomMicMuted()) << "no intercom";
    calls.held = &call;
    EXPECT_FALSE(manager->isIntercomMicMuted());
    call.muted = true;
    EXPECT_TRUE(manager->isIntercomMicMuted());
}

TEST_F(SoundManagerTest, HeadsetsAreAnnouncedInOrder)
{
    addInternal("zevraw");
    // Adding the internal device announces no insertion, only its activation. Taking the lines
    // here also empties the recorder for the sequence below.
    EXPECT_EQ(master.taken(), (std::vector<std::string> { "1:AUDIO-ACTIVE,1" }));
    // With 2 selected, the USB headset becomes active as soon as it is added, while the Bluetooth
    // headset, device 3, is only announced as inserted.
    LocalInfo::getInstance()->setAudioSelect(2);
    ASSERT_TRUE(manager->addAudioDev(
        SoundDeviceUsbHeadset, "USB HS", "plughw:1,0", "plughw:1,0", nullptr, "plughw:1,0", "plughw:1,0"));
    // A second add of the same device is refused and must not overwrite the names of the first,
    // hence "plughw:1,0" and not "x" below.
    EXPECT_FALSE(manager->addAudioDev(SoundDeviceUsbHeadset, "USB HS", "x", "x", nullptr, "", ""));
    EXPECT_EQ(manager->getAudio(), SoundDeviceUsbHeadset);
    EXPECT_EQ(manager->getPlaybackDevice(SoundDeviceCurrent), "plughw:1,0");
    ASSERT_TRUE(manager->addAudioDev(SoundDeviceBtHeadset, "BT HS", "plug:pulse", "plug:pulse", nullptr, "", ""));
    // The call device names were passed empty, so the ordinary PCM name is used instead.
    EXPECT_EQ(manager->getVoipCaptureDevice(SoundDeviceBtHeadset), "plug:pulse");
    // Removing the active headset falls back to the internal device, although Bluetooth is still
    // present, and announces that switch before the removal.
    EXPECT_TRUE(manager->removeAudioDev(SoundDeviceUsbHeadset));
    EXPECT_FALSE(manager->removeAudioDev(SoundDeviceCurrent));
    EXPECT_TRUE(manager->removeAudioDev(SoundDeviceBtHeadset));
    EXPECT_EQ(master.taken(),
        (std::vector<std::string> { "1:AUDIO-INSERT,2", "1:AUDIO-ACTIVE,2", "1:AUDIO-INSERT,3", "1:AUDIO-ACTIVE,1",
            "1:AUDIO-REMOVE,2", "1:AUDIO-REMOVE,3" }));
    EXPECT_EQ(manager->getAudio(), SoundDeviceInternal);
    EXPECT_FALSE(manager->checkAudioDevExists(SoundDeviceCurrent));
    EXPECT_FALSE(manager->setAudio(SoundDeviceCurrent));
    // Choosing the device that is already active succeeds but announces nothing.
    EXPECT_TRUE(manager->setAudio(SoundDeviceInternal));
    EXPECT_TRUE(master.taken().empty());
}

// SetUp stores selection 1, but without a registered device that selects nothing.
TEST_F(SoundManagerTest, NoDeviceSelectedMeansNoPlaybackName)
{
    EXPECT_EQ(manager->getAudio(), SoundDeviceNone);
    EXPECT_EQ(manager->getPlaybackDevice(SoundDeviceCurrent), "");
    EXPECT_FALSE(manager->setWaveVolume(50, SoundDeviceUsbHeadset));
}

// An exact half goes to the even neighbour: 50 % of 127 is 63.5 and becomes 64, while 50 % of 5 is
// 2.5 and becomes 2. Ranges may start below zero: 25 % of -40 to 0 is -30.
TEST(AudioMixerLevels, RoundHalvesToEven)
{
    EXPECT_EQ(AudioMixer::toMixerLevel(50, 0, 127), 64);
    EXPECT_EQ(AudioMixer::toMixerLevel(50, 0, 5), 2);
    EXPECT_EQ(AudioMixer::toMixerLevel(1, 0, 31), 0);
    EXPECT_EQ(AudioMixer::toMixerLevel(25, -40, 0), -30);
    EXPECT_EQ(AudioMixer::toMixerLevel(40, 0, 100), 40);
    EXPECT_EQ(AudioMixer::toPercent(64, 0, 127), 50);
    EXPECT_EQ(AudioMixer::toPercent(2, 0, 5), 40);
    // An empty range has no span to divide by, so it gives 0.
    EXPECT_EQ(AudioMixer::toPercent(3, 3, 3), 0);
}

// Adding a control to a mixer whose card did not open must be harmless; the failure shows in
// isFailed() and in each setter's false.
TEST(AudioMixerMissingCard, AnswersFalseToEverything)
{
    AlsaTestRoot alsa;
    AudioMixer mixer("nosuchcard", SoundDeviceInternal);
    mixer.addMixerControl(AudioMixer::cWave, "Playback", 0, false);
    EXPECT_TRUE(mixer.isFailed());
    EXPECT_FALSE(mixer.setWaveVolume(40));
    EXPECT_FALSE(mixer.muteWaveVolume(true, 0));
    EXPECT_FALSE(mixer.setMicVolume(40));
    EXPECT_FALSE(mixer.setVolume(40));
}

} // namespace
