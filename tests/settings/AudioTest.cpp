// Levels and mutes per audio device, device 0 being the one in use.
#include "SettingsTestSupport.h"

#include <functional>

namespace {

struct AudioRow {
    const char* name;
    int deviceInUse; // what the sound manager reports
    std::function<void(LocalInfo&)> act;
    uint16_t LocalRecord::*field;
    uint16_t value;
    bool dirty;
};

void PrintTo(const AudioRow& row, std::ostream* out)
{
    *out << row.name;
}

class AudioLevel : public SettingsTest, public ::testing::WithParamInterface<AudioRow> { };

TEST_P(AudioLevel, PicksTheDevice)
{
    const AudioRow& row = GetParam();
    host.m_audioDevice = row.deviceInUse;
    row.act(*settings);
    EXPECT_EQ(settings->get(row.field), row.value);
    EXPECT_EQ(settings->isDirty(), row.dirty);
}

#define ACT(call) [](LocalInfo& s) { s.call; }

INSTANTIATE_TEST_SUITE_P(Devices, AudioLevel,
    ::testing::Values(
        AudioRow { "Above100Ignored", 1, ACT(setWaveVolume(101, 2)), &LocalRecord::waveVolumeUsbHs, 50, false },
        AudioRow { "UsbHeadset", 1, ACT(setWaveVolume(70, 2)), &LocalRecord::waveVolumeUsbHs, 70, true },
        AudioRow { "SameValueClean", 1, ACT(setVoipVolume(50, 3)), &LocalRecord::voipVolumeBtHs, 50, false },
        AudioRow { "UnknownDeviceIsInternal", 1, ACT(setCodecGain(10, 7)), &LocalRecord::codecGain, 10, true },
        AudioRow { "InUseBluetooth", 3, ACT(incCodecGain(0)), &LocalRecord::codecGainBtHs, 51, true },
        AudioRow { "InUseUsb", 2, ACT(decVoipVolume(0)), &LocalRecord::voipVolumeUsbHs, 49, true },
        AudioRow { "MuteAnyValue", 1, ACT(setVoipVolumeMute(7, 2)), &LocalRecord::voipVolumeMuteUsbHs, 7, true },
        AudioRow { "MuteInUse", 3, ACT(setCodecGainMute(1, 0)), &LocalRecord::codecGainMuteBtHs, 1, true },
        AudioRow { "MuteWave", 1, ACT(setWaveVolumeMute(1, 1)), &LocalRecord::waveVolumeMute, 1, true },
        AudioRow { "DecAtZeroClean", 1,
            [](LocalInfo& s) {
                s.setParameter(28, "0", nullptr);
                s.decWaveVolume(1);
            },
            &LocalRecord::waveVolume, 0, false },
        AudioRow { "IncAt100Clean", 1,
            [](LocalInfo& s) {
                s.setParameter(35, "100", nullptr);
                s.incVoipVolume(3);
            },
            &LocalRecord::voipVolumeBtHs, 100, false }),
    [](const auto& info) { return std::string(info.param.name); });

class AudioTest : public SettingsTest { };

TEST_F(AudioTest, Getters)
{
    settings->setVoipVolume(33, 1);
    settings->setVoipVolume(44, 2);
    settings->setWaveVolumeMute(1, 3);
    EXPECT_EQ(settings->getVoipVolume(7), 33) << "device 7 reads the internal field";
    EXPECT_EQ(settings->getVoipVolume(2), 44);
    host.m_audioDevice = 2;
    EXPECT_EQ(settings->getVoipVolume(0), 44);
    EXPECT_EQ(settings->getWaveVolumeMute(3), 1);
    EXPECT_EQ(settings->getCodecGainMute(0), 0);
    EXPECT_EQ(settings->getWaveVolume(0), 50);
    EXPECT_EQ(settings->getCodecGain(1), 50);
    EXPECT_EQ(settings->getVoipVolumeMute(1), 0);
}

} // namespace
