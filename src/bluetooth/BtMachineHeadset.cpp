// A connected headset as the sound device "BT HS", its speaker gain (0..15)
// followed by the panel's volumes (0..100), and the hands-free call events
// exchanged with the telephony extension of the daemon.
#include "audio/AudioMixer.h"
#include "base/Logger.h"
#include "bluetooth/BtAudioGateway.h"
#include "bluetooth/BtMachine.h"
#include "bluetooth/SetupBluetoothInterface.h"
#include "core/App.h"
#include "core/SetupInterface.h"
#include "core/SoundManagerInterface.h"
#include "event/BluetoothEvent.h"
#include "settings/LocalInfo.h"

#include <dbus-c++/dbus.h>

#include <cstdio>
#include <cstring>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// Gain units of the headset: 0..15.
constexpr double c_maxGain = 15.0;

} // namespace

// Returns false when there is no sound manager or it refuses the device. The new mixer is then
// still held, and the caller must free it with releaseHeadsetMixer, as both callers do.
bool BtMachine::attachHeadset()
{
    // A headset that reports its connection again, or a second one, replaces
    // the mixer: the sound manager keeps one device per type, so the device
    // holding the old mixer goes before the mixer does.
    if (m_headsetMixer)
        detachHeadset();
    m_headsetMixer = new AudioMixer("pulse", SoundDeviceBtHeadset);
    m_headsetMixer->addMixerControl(AudioMixer::cMic, "Capture", 0, true);
    m_headsetMixer->addMixerControl(AudioMixer::cWave, "Master", 0, false);
    m_headsetMixer->restoreLevels();
    SoundManagerInterface* sound = m_services.sound.get();
    return sound
        && sound->addAudioDev(SoundDeviceBtHeadset, GfString("BT HS"), GfString("plug:pulse"), GfString("plug:pulse"),
            m_headsetMixer, GfString(), GfString());
}

// May be called with no mixer held, for instance when a disconnect is reported for a headset that
// never became a sound device; the delete then does nothing.
void BtMachine::detachHeadset()
{
    // The sound manager lets go of the mixer first.
    if (SoundManagerInterface* sound = m_services.sound.get())
        sound->removeAudioDev(SoundDeviceBtHeadset);
    releaseHeadsetMixer();
}

void BtMachine::releaseHeadsetMixer()
{
    delete m_headsetMixer;
    // Cleared because attachHeadset and the destructor take a non-null pointer as a sign that a
    // headset is still attached.
    m_headsetMixer = nullptr;
}

// Handles "Connected" and "SpeakerGain" and ignores other names. The lock covers the mixer, which
// listing the devices can also replace.
void BtMachine::headsetServicePropertyChanged(const char* address, const char* name, const DBus::Variant& value)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (std::strcmp(name, "Connected") == 0) {
        const bool connected = value;
        if (m_owner)
            m_owner->updateDevice(address, connected);
        if (connected) {
            if (!attachHeadset()) {
                log()->Print("BtMachine::headsetServicePropertyChanged  failed to add sound device, cleaning up\n");
                // The sound manager did not take the device, so only the mixer is freed and there
                // is nothing to remove there.
                releaseHeadsetMixer();
            }
        } else {
            detachHeadset();
        }
        // Refreshed after a connect, a failed attach and a disconnect alike, so the page's list of
        // audio devices follows the outcome.
        if (SetupInterface* pages = m_services.setup.get())
            pages->refreshAudioDevices();
    } else if (std::strcmp(name, "SpeakerGain") == 0) {
        setHeadsetVolume(static_cast<uint16_t>(value));
    }
}

void BtMachine::setHeadsetVolume(uint16_t gain)
{
    log()->Print("BtMachine::headsetServicePropertyChanged:: Speaker Gain change of: %d\n", gain);
    // Scales the gain to a percentage, and adding 0.5 makes the cast round to nearest: gain 7
    // gives 46.67 and is stored as 47, gain 15 gives 100.
    const uint8_t level = static_cast<uint8_t>(static_cast<int>(gain * 100 / c_maxGain + 0.5));
    LocalInfo* settings = LocalInfo::getInstance();
    SetupInterface* pages = m_services.setup.get();
    // Without setup pages the call state is unknown here, so the gain is applied to the wave
    // volume.
    const bool voip = pages && pages->isVoipActive();
    const int stored = voip ? settings->getVoipVolume(LocalInfo::BluetoothHeadset)
                            : settings->getWaveVolume(LocalInfo::BluetoothHeadset);
    // The stored percentage is converted back and compared in gain units, because several
    // percentages share one gain. Stored values 44 to 49 all come out as 7, so a report of gain 7
    // leaves a stored 49 as it is; comparing percentages would overwrite it with 47.
    const int storedGain = static_cast<int>(stored * c_maxGain / 100 + 0.5);
    if (voip)
        log()->Print("BtMachine::headsetServicePropertyChanged:: Voip Vol of: %d\n", storedGain);
    if (storedGain == gain) {
        log()->Print(voip
                ? "BtMachine::headsetServicePropertyChanged:: VOIP is active. VOIP Volume ALREADY set.\n"
                : "BtMachine::headsetServicePropertyChanged:: VOIP is NOT active. Wave Volume ALREADY set.\n");
        // The volume texts are not refreshed either, since nothing has changed.
        return;
    }
    // Stored before the line is written, so that a reader of the log finds it.
    if (voip) {
        settings->setVoipVolume(level, LocalInfo::BluetoothHeadset);
        log()->Print("BtMachine::headsetServicePropertyChanged:: VOIP is active. Setting VOIP Volume.\n");
    } else {
        settings->setWaveVolume(level, LocalInfo::BluetoothHeadset);
        log()->Print("BtMachine::headsetServicePropertyChanged:: VOIP is NOT active. Setting wave Volume.\n");
    }
    if (pages)
        pages->updateVolumeTexts();
}

void BtMachine::audioGatewayEvent(int event)
{
    // The gateway exists only once start has reached the bus; call events before that are dropped.
    if (!m_audioGateway)
        return;
    try {
        switch (event) {
        case 0:
            // The event is a bare number with no caller attached, so a fixed text is passed in
            // place of an id.
            m_audioGateway->IncomingCall("No ID");
            break;
        case 1:
            m_audioGateway->OutgoingCall("No ID");
            break;
        case 2:
            m_audioGateway->CancelCall();
            break;
        case 3:
            m_audioGateway->CallAnswered();
            break;
        default:
            log()->Print("BtMachine::audioGatewayEvent()  -- Unknown AG event: %x\n", event);
            break;
        }
    } catch (const DBus::Error& e) {
        // A failed bus call is printed and ends here, so the program's own call handling goes on
        // without the headset being told.
        std::printf("BtMachine::audioGatewayEvent():: Exception: %s\n", e.what());
        std::fflush(stdout);
    }
}

// The numbers are not those of audioGatewayEvent: 0 means an answered call here, but an incoming
// call there. An unknown number is logged and posts nothing.
void BtMachine::reportAudioGatewayEvent(int event)
{
    uint32_t kind = 0;
    switch (event) {
    case 0:
        kind = BluetoothEvent::CallAnswered;
        break;
    case 1:
        kind = BluetoothEvent::CallTerminated;
        break;
    case 2:
        kind = BluetoothEvent::LastNumberRedial;
        break;
    default:
        log()->Print("BtMachine::reportAudioGatewayEvent()  -- Unknown event received from AG!\n");
        return;
    }
    // Posted instead of handled on the spot, because this runs on the dispatcher thread.
    App::getInstance()->postEvent(new BluetoothEvent(ExtendedEvent::BluetoothEvent, kind, ""));
    log()->Print("BtMachine::reportAudioGatewayEvent()  -- Posted event: %x\n", kind);
}
