/*
 * Plays sound files on one worker thread and keeps the table of audio devices. playSound() stores
 * a path, stops the current player and wakes run(), which builds a player through makePlayer() and
 * plays it with the data lock released, so that other threads can stop it. Level and device-name
 * calls look up the device record on each call, with the current device standing in for
 * SoundDeviceCurrent. Adding, removing or selecting a device also sends a text message to the
 * master.
 */
#include "audio/SoundManager.h"

#include "audio/AudioMixer.h"
#include "audio/MP3File.h"
#include "audio/UlawFile.h"
#include "audio/WaveFile.h"
#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "core/IntercomInterface.h"
#include "event/StringCommandDispatcher.h"
#include "kv/kvSysRoot.h"
#include "settings/LocalInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

Logger* log()
{
    return Logger::Instance();
}

constexpr uint16_t c_masterPort = 1;
constexpr const char* c_threadName = "SoundManager";

// Takes the last three characters in lower case, without looking for a dot: "ding.WAV" gives
// "wav". Paths shorter than three characters give an empty string.
GfString extensionOf(const GfString& path)
{
    if (path.size() < 3)
        return GfString();
    GfString ext = path.substr(path.size() - 3);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

} // namespace

SoundManager::SoundManager(ServiceRef<IntercomInterface> intercom, bool sound)
    : m_intercom(intercom)
{
    // The thread is started in the constructor's body, when every member exists, including the
    // device table declared after it.
    if (!sound) {
        m_disabled = true;
        return;
    }
    // The table's row has no stack figure: the decoders and the sound
    // library get the platform's default stack.
    m_thread = NamedThread(c_threadName, LogCat::Phal, [this] { run(); });
    if (!m_thread.started())
        log()->Log(
            LogCat::Phal, LogLevel::Error, "SoundManager::SoundManager: could not start thread[%s]", c_threadName);
}

SoundManager::~SoundManager()
{
    // The quit flag is set under the lock, so the worker cannot miss it between testing its
    // condition and going to sleep. Stopping the player lets play() end, and the join must finish
    // before any member the thread uses is destroyed.
    if (hasThread()) {
        {
            std::lock_guard lock(m_dataLock);
            m_quit = true;
            if (m_player)
                m_player->stop();
        }
        m_wakeUp.notify_all();
        m_thread.join();
    }
    removeAllAudioDev();
}

// Gives the same path the same id and adds a new one only if the file can be opened for reading;
// the descriptor serves for that test alone. Ids start at 1, which leaves 0 to mean failure. A
// path already in the table is not tested again.
int SoundManager::loadSound(const GfString& path)
{
    std::lock_guard lock(m_dataLock);
    for (const auto& [id, known] : m_sounds)
        if (known == path)
            return id;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    ::close(fd);
    const int id = m_nextId++;
    m_sounds.emplace(id, path);
    return id;
}

bool SoundManager::playSoundById(int id)
{
    GfString path;
    {
        // The path is copied so that the lock is free again before playSound() starts its own
        // work.
        std::lock_guard lock(m_dataLock);
        auto it = m_sounds.find(id);
        if (id == 0 || it == m_sounds.end())
            return false;
        path = it->second;
    }
    return playSound(path) != 0;
}

int SoundManager::playSound(const GfString& path)
{
    if (m_disabled)
        return 0;
    // An unreadable file gives id 0, but the request is still queued and still stops the current
    // sound.
    const int id = loadSound(path);
    log()->Log(LogCat::Misc, LogLevel::Diag, "SoundManager::playSound: filename [%s]", path.c_str());
    {
        // The path, the stop and the wake flag change under one lock, so the worker sees all of
        // them or none. stopSound() takes the same lock again, which needs the recursive mutex.
        // Two requests made before the worker wakes leave only the second path to play.
        std::lock_guard lock(m_dataLock);
        m_pendingPath = path;
        stopSound();
        m_wake = true;
    }
    m_wakeUp.notify_one();
    return id & 0xFFFF;
}

void SoundManager::stopSound()
{
    // The worker replaces and deletes the player under this lock, so the pointer stays valid
    // during the call. A pending request is not cancelled.
    std::lock_guard lock(m_dataLock);
    if (m_player)
        m_player->stop();
}

// Called by run() with the data lock held. The choice depends on the extension and on whether a
// call is active at this moment: during a call an MP3 gives null and is skipped, while a WAV is
// replaced by its companion file. Null means nothing is played for this request.
std::unique_ptr<AudioFile> SoundManager::makePlayer(const GfString& path)
{
    const GfString ext = extensionOf(path);
    // A platform without call audio has no call: its sounds play all the same.
    IntercomInterface* calls = intercom();
    const bool inCall = calls != nullptr && calls->isCallActive();
    if (ext == "mp3")
        return inCall ? nullptr : std::make_unique<MP3File>(path.c_str(), *this);
    if (ext == "wav") {
        if (!inCall)
            return std::make_unique<WaveFile>(path.c_str(), *this);
        const GfString companion = ulawCompanion(path);
        log()->Log(LogCat::Debug, LogLevel::Diag, "ulawfile name = %s", companion.c_str());
        return std::make_unique<UlawFile>(companion.c_str(), *this);
    }
    log()->Log(LogCat::Misc, LogLevel::Diag, "SoundManager::run: unknown extension [%s]", path.c_str());
    return nullptr;
}

GfString SoundManager::ulawCompanion(const GfString& path)
{
    // Drops the three-letter extension but keeps the dot, then drops the directory:
    // "/a/b/ding.wav" becomes "/a/b/ding.ul" and then "ding.ul".
    GfString base = path.substr(0, path.size() >= 3 ? path.size() - 3 : 0) + "ul";
    const std::size_t slash = base.rfind('/');
    if (slash != GfString::npos)
        base = base.substr(slash + 1);
    return GfString(kvSysPath("/opt/sounds/")) + base;
}

// The worker's loop. It holds the data lock except while waiting and while playing. The lock must
// be taken just once here, because the wait releases only one level of the recursive mutex.
void SoundManager::run()
{
    std::unique_lock lock(m_dataLock);
    for (;;) {
        m_wakeUp.wait(lock, [this] { return m_wake || m_quit; });
        if (m_quit)
            return;
        // Cleared before playing, so that a request arriving during play() sets it again and the
        // next turn starts without sleeping.
        m_wake = false;
        const GfString path = m_pendingPath;
        m_player = makePlayer(path);
        if (m_player) {
            // The raw pointer stays valid without the lock because only this thread replaces or
            // resets m_player.
            AudioFile* player = m_player.get();
            // The id belongs to the requested path, even when the companion file is what plays. It
            // is set before the lock is released and returns to 0 once play() ends.
            m_playingId = loadSound(path);
            lock.unlock();
            player->play(0);
            m_playingId = 0;
            lock.lock();
        }
        // Done with the lock held again, so stopSound() never meets a player that is being
        // destroyed.
        m_player.reset();
    }
}

void SoundManager::enableTestMode()
{
    log()->Log(LogCat::Misc, LogLevel::Info, "SoundManager::enableTestMode intercom test mode on");
    if (IntercomInterface* calls = intercom())
        calls->enableTestMode();
}

void SoundManager::disableTestMode()
{
    log()->Log(LogCat::Misc, LogLevel::Info, "SoundManager::disableTestMode intercom test mode off");
    if (IntercomInterface* calls = intercom())
        calls->disableTestMode();
}

bool SoundManager::isIntercomActive()
{
    // A platform without an intercom has a null pointer here and reports false, as the microphone
    // query below does.
    IntercomInterface* calls = intercom();
    return calls != nullptr && calls->isAudioActive();
}

bool SoundManager::isIntercomMicMuted()
{
    IntercomInterface* calls = intercom();
    return calls != nullptr && calls->isMicMuted();
}

// Levels.

bool SoundManager::setVolume(uint8_t level)
{
    // The level calls in this group work alike: the mixer is looked up anew each time, so they
    // follow a change of device, and the result is false when the device is not registered or has
    // no mixer. Those without a type parameter act on the current device.
    AudioMixer* mixer = getMixer(SoundDeviceCurrent);
    return mixer != nullptr && mixer->setVolume(level);
}

bool SoundManager::setWaveVolume(uint8_t level, SoundManagerDeviceType type)
{
    AudioMixer* mixer = getMixer(type);
    return mixer != nullptr && mixer->setWaveVolume(level);
}

bool SoundManager::muteWaveVolume(bool mute, uint8_t level, SoundManagerDeviceType type)
{
    AudioMixer* mixer = getMixer(type);
    return mixer != nullptr && mixer->muteWaveVolume(mute, level);
}

bool SoundManager::setMicVolume(uint8_t level)
{
    AudioMixer* mixer = getMixer(SoundDeviceCurrent);
    return mixer != nullptr && mixer->setMicVolume(level);
}

bool SoundManager::muteMicVolume(bool mute, uint8_t level)
{
    AudioMixer* mixer = getMixer(SoundDeviceCurrent);
    return mixer != nullptr && mixer->muteMicVolume(mute, level);
}

bool SoundManager::setLineVolume(uint8_t level)
{
    AudioMixer* mixer = getMixer(SoundDeviceCurrent);
    return mixer != nullptr && mixer->setLineVolume(level);
}

bool SoundManager::setCodecGain(uint8_t gain, SoundManagerDeviceType type)
{
    AudioMixer* mixer = getMixer(type);
    return mixer != nullptr && mixer->setCodecGain(gain);
}

bool SoundManager::reserved18(uint8_t value)
{
    AudioMixer* mixer = getMixer(SoundDeviceCurrent);
    return mixer != nullptr && mixer->reserved11(value);
}

bool SoundManager::setSpeakerVolume(uint8_t level)
{
    AudioMixer* mixer = getMixer(SoundDeviceCurrent);
    return mixer != nullptr && mixer->setSpeakerVolume(level);
}

// Devices.

bool SoundManager::checkAudioDevExists(SoundManagerDeviceType type)
{
    std::lock_guard lock(m_deviceLock);
    return m_devices.count(type) != 0;
}

// Resolves SoundDeviceCurrent first, then searches. The lock covers only the search: the returned
// record stays valid only until that device is removed, so callers use it at once and do not keep
// it.
const SoundManagerDevice* SoundManager::getSoundManagerDev(SoundManagerDeviceType type)
{
    if (type == SoundDeviceCurrent)
        type = getAudio();
    std::lock_guard lock(m_deviceLock);
    auto it = m_devices.find(type);
    return it == m_devices.end() ? nullptr : it->second.get();
}

AudioMixer* SoundManager::getMixer(SoundManagerDeviceType type)
{
    const SoundManagerDevice* device = getSoundManagerDev(type);
    // The mixer is stored as void*, so whoever registers a device must pass a pointer that was an
    // AudioMixer* before the conversion; a pointer to another type would be misread here.
    return device != nullptr ? static_cast<AudioMixer*>(device->getMixer()) : nullptr;
}

// Selects a registered device. SoundDeviceCurrent is refused, since it never has a record of its
// own. Choosing the device already in use returns true without stopping the sound or sending a
// message.
bool SoundManager::setAudio(SoundManagerDeviceType type)
{
    if (!checkAudioDevExists(type)) {
        log()->Log(LogCat::Misc, LogLevel::Diag,
            "SoundManager::setAudio device with type=%d doesn't exists in the list.", static_cast<int>(type));
        return false;
    }
    if (type != getAudio()) {
        // The sound is stopped before the switch, as its player was started for the old device.
        stopSound();
        m_currentDevice = type;
        notifyAudioDevice(Kind::Active, type);
    }
    return true;
}

GfString SoundManager::getPlaybackDevice(SoundManagerDeviceType type)
{
    const SoundManagerDevice* device = getSoundManagerDev(type);
    return device != nullptr ? device->getPlaybackDevice() : GfString();
}

GfString SoundManager::getCaptureDevice(SoundManagerDeviceType type)
{
    const SoundManagerDevice* device = getSoundManagerDev(type);
    return device != nullptr ? device->getCaptureDevice() : GfString();
}

GfString SoundManager::getVoipPlaybackDevice(SoundManagerDeviceType type)
{
    const SoundManagerDevice* device = getSoundManagerDev(type);
    return device != nullptr ? device->getVoipPlaybackDevice() : GfString();
}

GfString SoundManager::getVoipCaptureDevice(SoundManagerDeviceType type)
{
    const SoundManagerDevice* device = getSoundManagerDev(type);
    return device != nullptr ? device->getVoipCaptureDevice() : GfString();
}

bool SoundManager::addAudioDev(SoundManagerDeviceType type, GfString name, GfString playback, GfString capture,
    void* mixer, GfString voipPlayback, GfString voipCapture)
{
    // Only real device types have a record; 0 and 4 are query values.
    if (type < SoundDeviceInternal || type > SoundDeviceBtHeadset)
        return false;
    {
        // A type already registered keeps its first record. The lock ends with this block because
        // setAudio() below reaches the data lock through stopSound(), and the two locks must not
        // be held together.
        std::lock_guard lock(m_deviceLock);
        if (m_devices.count(type) != 0)
            return false;
        m_devices.emplace(
            type, std::make_unique<SoundManagerDevice>(name, playback, capture, mixer, voipPlayback, voipCapture));
    }
    log()->Log(LogCat::Misc, LogLevel::Diag, "SoundManager::addAudioDev added device with type=%d successfully.",
        static_cast<int>(type));
    if (type != SoundDeviceInternal)
        notifyAudioDevice(Kind::Insert, type);
    // When the device the user's settings name appears, it becomes the current one at once. The
    // master thus hears of the insertion before the activation.
    if (LocalInfo::getInstance()->get(&LocalRecord::audioSelect) == static_cast<uint16_t>(type))
        setAudio(type);
    return true;
}

bool SoundManager::removeAudioDev(SoundManagerDeviceType type)
{
    // Type 0 would find the current record but key the wrong table entry.
    if (type == SoundDeviceCurrent || getSoundManagerDev(type) == nullptr)
        return false;
    // Playback is told to stop before the record goes away.
    stopSound();
    {
        std::lock_guard lock(m_deviceLock);
        m_devices.erase(type);
    }
    // Runs after the erase. When the current headset is removed and the internal device is
    // registered, the master receives the activation of the internal device first and the removal
    // second.
    if (type == getAudio())
        setAudio(SoundDeviceInternal);
    if (type != SoundDeviceInternal)
        notifyAudioDevice(Kind::Remove, type);
    return true;
}

// Empties the table without stopping playback, changing the current device or telling the master.
void SoundManager::removeAllAudioDev()
{
    std::lock_guard lock(m_deviceLock);
    m_devices.clear();
}

void SoundManager::notifyAudioDevice(Kind kind, SoundManagerDeviceType type)
{
    const char* text = kind == Kind::Insert ? "AUDIO-INSERT,"
        : kind == Kind::Remove              ? "AUDIO-REMOVE,"
                                            : "AUDIO-ACTIVE,";
    // Each prefix has 13 characters and an int at most 11, so 25 bytes with the terminator always
    // fit. Type 2 inserted gives "AUDIO-INSERT,2".
    char line[32];
    std::snprintf(line, sizeof line, "%s%d", text, static_cast<int>(type));
    nStringVariant variant(1);
    variant = line;
    StringCommandDispatcher::getInstance()->sendString(c_masterPort, &variant);
}
