// Levels and mutes per audio device: internal, USB headset, Bluetooth headset.
#include "settings/LocalInfo.h"

#include "settings/SettingsHost.h"

namespace {

using Field = uint16_t LocalRecord::*;

// By device: internal, USB headset, Bluetooth headset.
constexpr Field c_WaveVolume[]
    = { &LocalRecord::waveVolume, &LocalRecord::waveVolumeUsbHs, &LocalRecord::waveVolumeBtHs };
// Each table keeps the order internal, USB, Bluetooth, because fieldFor picks entries by the fixed
// positions 0, 1 and 2. A table in another order would read and write a different device's setting
// without any error.
constexpr Field c_VoipVolume[]
    = { &LocalRecord::voipVolume, &LocalRecord::voipVolumeUsbHs, &LocalRecord::voipVolumeBtHs };
constexpr Field c_CodecGain[] = { &LocalRecord::codecGain, &LocalRecord::codecGainUsbHs, &LocalRecord::codecGainBtHs };
constexpr Field c_WaveMute[]
    = { &LocalRecord::waveVolumeMute, &LocalRecord::waveVolumeMuteUsbHs, &LocalRecord::waveVolumeMuteBtHs };
constexpr Field c_VoipMute[]
    = { &LocalRecord::voipVolumeMute, &LocalRecord::voipVolumeMuteUsbHs, &LocalRecord::voipVolumeMuteBtHs };
constexpr Field c_CodecMute[]
    = { &LocalRecord::codecGainMute, &LocalRecord::codecGainMuteUsbHs, &LocalRecord::codecGainMuteBtHs };

// Bounds volumes and codec gains; the mutes do not pass through this limit.
constexpr int c_MaxLevel = 100;

// The sound manager is asked once per operation, before any lock.
Field fieldFor(const Field* fields, int device)
{
    // The answer of the sound manager replaces InUse and then runs through the same tests as a
    // device named by the caller.
    if (device == LocalInfo::InUse)
        device = SettingsHost::get()->currentAudioDevice();
    if (device == LocalInfo::UsbHeadset)
        return fields[1];
    if (device == LocalInfo::BluetoothHeadset)
        return fields[2];
    // Any device value not matched above ends here, so an unknown device reads and changes the
    // internal fields.
    return fields[0];
}

} // namespace

uint16_t LocalInfo::pickAudio(const Field* fields, int device) const
{
    return get(fieldFor(fields, device));
}

// Levels go through setRanged with the bounds 0 and 100, mutes through setField as they are. The
// cast loses nothing for the mutes, since their setters already take a uint16_t.
void LocalInfo::setAudio(const Field* fields, int device, int value, bool ranged)
{
    Field field = fieldFor(fields, device);
    if (ranged)
        setRanged(field, value, 0, c_MaxLevel);
    else
        setField(field, static_cast<uint16_t>(value));
}

// Only the sign of delta counts, not its size: a delta of 5 would still make one stepUp call, and
// 0 would step down. The callers here pass 1 or -1.
void LocalInfo::stepAudio(const Field* fields, int device, int delta)
{
    Field field = fieldFor(fields, device);
    if (delta > 0)
        stepUp(field, c_MaxLevel);
    else
        stepDown(field);
}

uint16_t LocalInfo::getWaveVolume(int device) const
{
    return pickAudio(c_WaveVolume, device);
}

uint16_t LocalInfo::getVoipVolume(int device) const
{
    return pickAudio(c_VoipVolume, device);
}

uint16_t LocalInfo::getCodecGain(int device) const
{
    return pickAudio(c_CodecGain, device);
}

uint16_t LocalInfo::getWaveVolumeMute(int device) const
{
    return pickAudio(c_WaveMute, device);
}

uint16_t LocalInfo::getVoipVolumeMute(int device) const
{
    return pickAudio(c_VoipMute, device);
}

uint16_t LocalInfo::getCodecGainMute(int device) const
{
    return pickAudio(c_CodecMute, device);
}

// The level stays an int until setRanged has its bounds. Narrowed to 16 bits here, -1 would arrive
// as 65535 and look like a value above the maximum.
void LocalInfo::setWaveVolume(int value, int device)
{
    setAudio(c_WaveVolume, device, value, true);
}

void LocalInfo::setVoipVolume(int value, int device)
{
    setAudio(c_VoipVolume, device, value, true);
}

void LocalInfo::setCodecGain(int value, int device)
{
    setAudio(c_CodecGain, device, value, true);
}

// The value is kept as given, not reduced to 0 or 1.
void LocalInfo::setWaveVolumeMute(uint16_t value, int device)
{
    setAudio(c_WaveMute, device, value, false);
}

void LocalInfo::setVoipVolumeMute(uint16_t value, int device)
{
    setAudio(c_VoipMute, device, value, false);
}

void LocalInfo::setCodecGainMute(uint16_t value, int device)
{
    setAudio(c_CodecMute, device, value, false);
}

void LocalInfo::incWaveVolume(int device)
{
    stepAudio(c_WaveVolume, device, 1);
}

void LocalInfo::decWaveVolume(int device)
{
    stepAudio(c_WaveVolume, device, -1);
}

void LocalInfo::incVoipVolume(int device)
{
    stepAudio(c_VoipVolume, device, 1);
}

void LocalInfo::decVoipVolume(int device)
{
    stepAudio(c_VoipVolume, device, -1);
}

void LocalInfo::incCodecGain(int device)
{
    stepAudio(c_CodecGain, device, 1);
}

void LocalInfo::decCodecGain(int device)
{
    stepAudio(c_CodecGain, device, -1);
}
