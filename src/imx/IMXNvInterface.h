// The i.MX storage of the non-volatile block: a 256-byte image (the 252-byte
// block, then its CRC-32 little-endian) kept in three places:
//
//   the EEPROM ("/sys/devices/platform/imx-i2c.0/i2c-0/0-0050/eeprom", I2C
//     bus 0 at 0x50): the non-volatile master, slow to write, so it is written
//     once, 2 s after the last of a burst of changes, from the mirror;
//   the working copy ("/mnt/logos/eeprom.bin"): kept open, every read comes
//     from it, written at once;
//   the mirror ("/opt/qel/eeprom.bin"): written at once (whole, by rename), the
//     source of the delayed EEPROM write and of recoverNv.
//
// At start the first valid one of working copy, EEPROM and mirror becomes the
// working copy; only when none is valid is the block zeroed. verifyNv then
// brings the mirror, and the EEPROM after the delay, up to date. A copy that
// fails its CRC is never written over a good one.
//
// All paths are system paths (kvSysPath). One recursive lock guards the image
// and the files; the delayed write runs on the timer thread under it.
#pragma once

#include "base/TimerInterface.h"
#include "kv/KvLockPtr.h"
#include "kv/KvUniqueFd.h"
#include "phal/NvInterface.h"

#include <cstdint>
#include <string>

class IMXNvInterface : public NvInterface, public TimerInterface {
public:
    static constexpr int c_blockSize = 252;
    static constexpr int c_imageSize = 256;
    static constexpr uint32_t c_eepromDelayMs = 2000;
    static constexpr int c_eepromTimer = 0;

    static constexpr const char* c_eepromPath = "/sys/devices/platform/imx-i2c.0/i2c-0/0-0050/eeprom";
    static constexpr const char* c_workingPath = "/mnt/logos/eeprom.bin";
    static constexpr const char* c_mirrorPath = "/opt/qel/eeprom.bin";

    // Opens the working copy at once (eeOpen). The delayed write runs on the
    // program's timer service, or on the given one (tests).
    explicit IMXNvInterface(TimerManager& timers = programTimers());
    // A pending EEPROM write is done now rather than lost.
    ~IMXNvInterface() override;

    int setData(const uint8_t* block, int size, uint32_t crc) override;
    int getData(uint8_t* buffer) override;
    int getSize() override { return c_blockSize; }
    uint32_t getDataCrc() override;
    int verifyNv() override;
    int recoverNv() override;
    void timerDone(int id) override;

    // 0 when the file holds a whole image whose CRC matches; -1 otherwise.
    int validateCRC(const std::string& path);
    void eeOpen();
    // 0, or -3 when the working copy cannot be read.
    int eepromRead(int offset, uint8_t* destination, int length);
    // Writes the working copy at once and (re-)arms the delayed EEPROM write;
    // the offset is not used. 0, or -1 when the working copy was not written.
    int eepromWrite(int offset, const uint8_t* source, int length);

private:
    bool imageIsValid(const uint8_t* image);
    void writeEepromFromMirror();

    KvMutexPtr m_mutex;
    std::string m_eepromPath;
    std::string m_workingPath;
    std::string m_mirrorPath;
    uint8_t m_image[c_imageSize] = {};
    KvUniqueFd m_working;
};
