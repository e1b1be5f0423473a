// The adjustment rules: battery levels, keyboard count, flash cache size,
// touch pressure values, serial speed, cycles and the connection type.
#include "settings/LocalInfo.h"

#include "base/Logger.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsPlatform.h"

#include <termios.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace {

constexpr speed_t c_SerialSpeeds[] = { B1200, B2400, B4800, B9600, B19200, B38400, B115200 };
constexpr uint16_t c_LastSerialSpeed = std::size(c_SerialSpeeds) - 1;
constexpr int c_LastBatteryIndex = std::size(LocalInfo::c_BatteryLow) - 1;
constexpr int c_TrelnetFirst = 1;
constexpr int c_TrelnetLast = 5;

// A stored index may lie outside its table (the file is not range-checked):
// it reads as the table's last entry.
uint16_t batteryLevel(const uint16_t* table, uint16_t index)
{
    return table[std::min<int>(index, c_LastBatteryIndex)];
}

} // namespace

void LocalInfo::setWebPort(uint16_t value)
{
    if (setField(&LocalRecord::webPort, value))
        Logger::Instance()->Print("LocalInfo::setWebPort = %d", value);
}

void LocalInfo::setDeviceNumber(uint16_t number, bool temporary)
{
    KvMutexLocker lock(m_mutex.get());
    m_record.deviceNumberInUse = number;
    m_record.deviceNumberTemporary = temporary;
    if (!temporary) {
        // Stored at once, so a temporary number set before the next save
        // cannot lose it.
        m_record.deviceNumber = number;
        markDirtyLocked();
    }
}

void LocalInfo::incBatLow()
{
    stepUp(&LocalRecord::batLow, c_LastBatteryIndex);
}

void LocalInfo::decBatLow()
{
    KvMutexLocker lock(m_mutex.get());
    uint16_t& low = m_record.batLow;
    if (low > 0 && batteryLevel(c_BatteryLow, low - 1) > batteryLevel(c_BatteryVeryLow, m_record.batVeryLow)) {
        --low;
        markDirtyLocked();
    }
}

void LocalInfo::incBatVeryLow()
{
    KvMutexLocker lock(m_mutex.get());
    uint16_t& veryLow = m_record.batVeryLow;
    if (veryLow < c_LastBatteryIndex
        && batteryLevel(c_BatteryVeryLow, veryLow + 1) < batteryLevel(c_BatteryLow, m_record.batLow)) {
        ++veryLow;
        markDirtyLocked();
    }
}

void LocalInfo::decBatVeryLow()
{
    stepDown(&LocalRecord::batVeryLow);
}

void LocalInfo::incKeyboard()
{
    KvMutexLocker lock(m_mutex.get());
    uint16_t& keyboard = m_record.keyboard;
    if (keyboard > c_MaxKeyboards) {
        keyboard = c_MaxKeyboards;
    } else if (keyboard < c_MaxKeyboards) {
        ++keyboard;
        markDirtyLocked();
    }
}

void LocalInfo::decKeyboard()
{
    KvMutexLocker lock(m_mutex.get());
    uint16_t& keyboard = m_record.keyboard;
    if (keyboard > c_MaxKeyboards)
        keyboard = c_MaxKeyboards;
    if (keyboard > 0) {
        --keyboard;
        markDirtyLocked();
    }
}

uint32_t LocalInfo::incNvCacheSize(uint32_t maximum, uint32_t step)
{
    if (step == 0) {
        Logger::Instance()->Log(LogCat::Setup, LogLevel::Error, "LocalInfo::incNvCacheSize step 0 refused");
        return 0;
    }
    KvMutexLocker lock(m_mutex.get());
    uint32_t& size = m_record.nvCacheSize;
    uint32_t steps = size / step;
    const uint32_t before = size;
    size -= size % step;
    if (static_cast<uint64_t>(size) + step <= maximum)
        size += step;
    // A size only rounded down is a change too, or the next start loses it.
    if (size != before)
        markDirtyLocked();
    return steps;
}

uint32_t LocalInfo::decNvCacheSize(uint32_t step)
{
    if (step == 0) {
        Logger::Instance()->Log(LogCat::Setup, LogLevel::Error, "LocalInfo::decNvCacheSize step 0 refused");
        return 0;
    }
    KvMutexLocker lock(m_mutex.get());
    uint32_t& size = m_record.nvCacheSize;
    uint32_t steps = size / step;
    if (size % step != 0) {
        // Rounded down to the step: saved like any other step, or the next
        // start loses it.
        size -= size % step;
        markDirtyLocked();
    } else if (size >= step) {
        size -= step;
        markDirtyLocked();
    }
    return steps;
}

// One step of a touch value: only a value in [low, high] moves; the result
// is then held within [floor, high]. Always marks dirty.
void LocalInfo::adjustPressure(uint16_t LocalRecord::*field, int delta, int low, int high, int floor)
{
    KvMutexLocker lock(m_mutex.get());
    int value = m_record.*field;
    if (value >= low && value <= high) {
        value = std::max(value + delta, delta < 0 ? floor : 0);
        value = std::min(value, high);
    }
    if (delta > 0 && value > high)
        value = high;
    if (delta < 0 && value < floor)
        value = floor;
    m_record.*field = static_cast<uint16_t>(value);
    markDirtyLocked();
}

void LocalInfo::incPressure()
{
    adjustPressure(&LocalRecord::pressure, 10, 10, 2000, 10);
}

void LocalInfo::decPressure()
{
    adjustPressure(&LocalRecord::pressure, -10, 10, 2000, 10);
}

void LocalInfo::incResistance()
{
    adjustPressure(&LocalRecord::resistance, 10, 10, 2000, 10);
}

void LocalInfo::decResistance()
{
    adjustPressure(&LocalRecord::resistance, -10, 11, 2000, 10);
}

void LocalInfo::incTolerance()
{
    adjustPressure(&LocalRecord::tolerance, 10, 2, 140, 2);
}

void LocalInfo::decTolerance()
{
    adjustPressure(&LocalRecord::tolerance, -10, 3, 140, 2);
}

// The speed code of an index; one beyond the table reads as 38400 bit/s.
uint32_t LocalInfo::serialSpeedCode(uint16_t index)
{
    return index > c_LastSerialSpeed ? B38400 : c_SerialSpeeds[index];
}

void LocalInfo::changeBaudRate(int index, bool relative)
{
    uint32_t code;
    {
        KvMutexLocker lock(m_mutex.get());
        const int current = m_record.baudRate;
        if (relative) {
            // Up while below the last speed, down while above the first: an
            // index beyond the table (the file is not range-checked) still
            // steps down towards it.
            if ((index > 0 && current >= c_LastSerialSpeed) || (index < 0 && current == 0))
                return;
            index += current;
        } else if (index < 0 || index > c_LastSerialSpeed || index == current) {
            return;
        }
        m_record.baudRate = static_cast<uint16_t>(index);
        markDirtyLocked();
        code = serialSpeedCode(m_record.baudRate);
    }
    SettingsHost::get()->serialSpeedChanged(code);
}

void LocalInfo::setBaudRate(uint16_t index)
{
    changeBaudRate(index, false);
}

void LocalInfo::incBaudRate()
{
    changeBaudRate(1, true);
}

void LocalInfo::decBaudRate()
{
    changeBaudRate(-1, true);
}

uint32_t LocalInfo::getBaudRate() const
{
    return serialSpeedCode(get(&LocalRecord::baudRate));
}

uint16_t LocalInfo::cycle(uint16_t LocalRecord::*field, uint16_t first, uint16_t last)
{
    KvMutexLocker lock(m_mutex.get());
    uint16_t& value = m_record.*field;
    value = value >= last || value < first ? first : value + 1;
    markDirtyLocked();
    return value;
}

uint16_t LocalInfo::cycleMasterMode()
{
    return cycle(&LocalRecord::masterMode, 1, 3);
}

uint16_t LocalInfo::cycleEthernetMode()
{
    return cycle(&LocalRecord::ethernetMode, 0, 4);
}

uint16_t LocalInfo::cycleWebType()
{
    return cycle(&LocalRecord::webType, 0, 1);
}

uint16_t LocalInfo::cycleWebMaxConnect()
{
    return cycle(&LocalRecord::webMaxConnect, 1, 4);
}

// The third choice only where the platform offers it.
uint16_t LocalInfo::cycleRoamingSelect()
{
    return cycle(&LocalRecord::roamingSelect, 0, SettingsPlatform::supportsRoamingA() ? 2 : 1);
}

uint16_t LocalInfo::nextValidDeviceTrelnet()
{
    // The platform's answers first: it is not asked under the lock.
    std::array<bool, c_TrelnetLast + 1> valid {};
    for (int value = c_TrelnetFirst; value <= c_TrelnetLast; ++value)
        valid[value] = SettingsPlatform::isDeviceTrelnetValid(value);

    KvMutexLocker lock(m_mutex.get());
    markDirtyLocked();
    uint16_t& type = m_record.deviceTrelnet;
    const uint16_t start = type;
    int value = start;
    for (int tries = 0; tries < c_TrelnetLast; ++tries) {
        value = value >= c_TrelnetLast || value < c_TrelnetFirst ? c_TrelnetFirst : value + 1;
        if (value == start)
            break;
        if (valid[value]) {
            type = static_cast<uint16_t>(value);
            break;
        }
    }
    if (type != 2) {
        if (m_record.masterMode == 5)
            m_record.masterMode = 1;
        else if (m_record.masterMode == 4)
            m_record.masterMode = 2;
    }
    return type;
}
