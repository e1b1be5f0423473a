/*
 * Builds and refreshes a table of component records and answers lookups from it under one mutex.
 * init() sizes the tables and has to run first, since lookups find nothing before it; it then
 * makes the radio's record and calls refresh(). The fill methods gather a version text from system
 * files, the owner or a derived class and pass it to fillRecord(). The getters go through
 * getEntry() and return plain numbers, or texts kept in m_handedOut.
 */
#include "phal/PHALInfo.h"

#include "kv/kvSysRoot.h"
#include "phal/NvData.h"
#include "phal/PHAL.h"
#include "phal/PhalHost.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr const char* c_noSerialNumber = "0000000000000000";

bool isWordChar(char c, const char* extra)
{
    // The cast keeps negative char values from isalnum, which does not accept them. strchr also
    // finds the closing NUL of extra, so without the test of c a NUL would count as a word
    // character.
    return std::isalnum(static_cast<unsigned char>(c)) || (c && std::strchr(extra, c));
}

bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The first line of a system file, cut to maxChars; false when unreadable.
bool readFirstLine(const char* path, size_t maxChars, GfString& line)
{
    std::ifstream in(kvSysPath(path));
    if (!in || !std::getline(in, line))
        return false;
    if (line.size() > maxChars)
        line.resize(maxChars);
    return true;
}

// The token around the first '.': back to the preceding white space, forward
// while the characters are letters, digits or one of extra.
GfString tokenAroundDot(const GfString& line, const char* extra)
{
    size_t dot = line.find('.');
    if (dot == GfString::npos)
        return {};
    size_t start = dot;
    while (start > 0 && !isBlank(line[start - 1]))
        --start;
    // The forward scan starts at the token's beginning, not at the dot. With extra ".-_", "Linux
    // version 2.6.30-a1 (x)" gives "2.6.30-a1", while a token that opens with a bracket gives an
    // empty text.
    size_t end = start;
    while (end < line.size() && isWordChar(line[end], extra))
        ++end;
    return line.substr(start, end - start);
}

template <typename Table> size_t tableSizeOf(KvMutex* mutex, const Table& table)
{
    KvMutexLocker lock(mutex);
    return table.size();
}

} // namespace

PHALInfo::PHALInfo(PHAL* owner)
    : m_owner(owner)
    , m_mutex(makeKvMutex())
{
}

PHALInfo::~PHALInfo() = default;

void PHALInfo::init()
{
    {
        KvMutexLocker lock(m_mutex.get());
        // A negative count would turn into a huge size_t, so it is raised to 0 first.
        m_entries.assign(static_cast<size_t>(std::max(0, getEntryCount())), DeviceInfoRecord {});
        m_extraEntries.assign(static_cast<size_t>(std::max(0, getExtraEntryCount())), DeviceInfoRecord {});
    }
    makeMeshRadioRecord();
    refresh();
}

void PHALInfo::makeMeshRadioRecord()
{
    const bool radio = m_owner && m_owner->supportsZigbee();
    const int board = radio ? getBoardTypeValue() : 0;
    // A device id of 0 tells the master that the device went offline: the
    // radio's record takes the board's, as the others do.
    const int deviceId = radio ? getHardwareIdOf(board, c_meshRadioIndex) : 0;
    const int firmwareId = radio ? getFirmwareIdOf(board, c_meshRadioIndex) : 0;
    KvMutexLocker lock(m_mutex.get());
    m_meshRadioEntry.reset();
    if (!radio)
        return;
    // Its own object id: the board's objects are numbered by their indexes
    // below the record count, so 50 names no other record.
    DeviceInfoRecord record;
    record.present = 1;
    record.objectId = c_meshRadioIndex;
    record.parentId = 0;
    record.manufacturerId = 1;
    record.deviceId = deviceId;
    record.firmwareId = firmwareId;
    record.name = c_meshRadioName;
    record.manufacturer = c_manufacturer;
    // An empty version rather than none, so getVersion() answers an empty text until setVersion()
    // is called. refresh() has no fill for index 50 and leaves a reported version alone; init()
    // drops it.
    record.version = GfString();
    fillSerialNumber(record, c_noSerial);
    m_meshRadioEntry = std::move(record);
}

bool PHALInfo::setVersion(int index, int subIndex, const char* version)
{
    KvMutexLocker lock(m_mutex.get());
    DeviceInfoRecord* record = getEntry(index, subIndex);
    if (!record || !record->present)
        return false;
    if (record->version != (version ? version : ""))
        record->version = GfString(version ? version : "");
    return true;
}

void PHALInfo::refresh()
{
    // Main records by index; 0 and 1 are the program's own, 10 and 12 on
    // are left as they are.
    using Fill = void (PHALInfo::*)();
    // The position in this table is the record's index. The calls go through pointers to virtual
    // methods, so a derived class's own fill runs.
    static const Fill c_fills[] = { nullptr, nullptr, &PHALInfo::fillKernelEntry, &PHALInfo::fillRootVersionEntry,
        &PHALInfo::fillBootLoaderEntry, &PHALInfo::fillTouchEntry, &PHALInfo::fillOptVersionEntry,
        &PHALInfo::fillIdentityEntry, &PHALInfo::fillEntry8, &PHALInfo::fillExpansionEntry, nullptr,
        &PHALInfo::fillEntry11 };
    // No lock over the pass: the fills ask the platform, the store and the
    // settings; each record is written whole under the lock.
    size_t count = tableSizeOf(m_mutex.get(), m_entries);
    if (count > 0)
        fillProgramRecords();
    // Both limits matter: a table of 5 records runs fills 2 to 4, and one of 20 stops after 11.
    for (size_t i = 2; i < count && i < std::size(c_fills); ++i)
        if (c_fills[i])
            (this->*c_fills[i])();
    int extras = static_cast<int>(tableSizeOf(m_mutex.get(), m_extraEntries));
    for (int i = 0; i < extras; ++i)
        fillExtraEntry(i);
}

void PHALInfo::fillProgramRecords()
{
    char serial[64] = {};
    NvData* nv = m_owner ? m_owner->getNvData() : nullptr;
    // One byte less than the buffer is offered, so the last zero stays as the terminator. A result
    // of 0 or less empties the buffer, which selects the substitute below.
    if (!nv || nv->getNv("serial_no", serial, sizeof serial - 1) <= 0)
        serial[0] = '\0';
    const char* serialNumber = serial[0] ? serial : c_noSerialNumber;
    fillRecord(0, getFirmwareVersion(), serialNumber);
    fillRecord(1, getFirmwareVersion(), c_noSerial);
    {
        KvMutexLocker lock(m_mutex.get());
        // fillRecord() sets present to 1, so it has to be cleared afterwards. The record keeps its
        // ids and texts for the getters, but setVersion() refuses it.
        if (DeviceInfoRecord* record = getEntry(1, 0))
            record->present = 0;
    }
    PhalHost::get()->setSerialNumber(serialNumber);
}

void PHALInfo::fillSerialNumber(DeviceInfoRecord& record, const char* serialNumber)
{
    GfString text(serialNumber ? serialNumber : "");
    // Room for the text and one NUL, but at least 17 bytes: "A123" becomes 4 characters and 13
    // NULs, and a 20-character text takes 21 bytes. Null gives 17 NULs.
    GfString field(std::max<size_t>(text.size() + 1, 17), '\0');
    field.replace(0, text.size(), text);
    if (record.serialNumber != field)
        record.serialNumber = field;
}

void PHALInfo::fillRecord(int index, const char* version, const char* serialNumber)
{
    int board = getBoardTypeValue();
    KvMutexLocker lock(m_mutex.get());
    DeviceInfoRecord* record = getEntry(index, 0);
    if (!record)
        return;
    record->present = 1;
    record->objectId = getObjectIdOf(board, index);
    record->parentId = getParentIdOf(index);
    record->manufacturerId = 1;
    record->deviceId = getHardwareIdOf(board, index);
    record->firmwareId = getFirmwareIdOf(board, index);
    // Null clears the field, which the getters then answer with null; other text is copied only
    // when it differs.
    auto assign = [](std::optional<GfString>& field, const char* text) {
        if (!text)
            field.reset();
        else if (field != text)
            field = text;
    };
    assign(record->name, getDescriptionOf(board, index));
    assign(record->manufacturer, c_manufacturer);
    assign(record->version, version);
    fillSerialNumber(*record, serialNumber);
}

GfString PHALInfo::kernelVersionOf(const char* procVersionPath)
{
    GfString line;
    if (!readFirstLine(procVersionPath, 131, line))
        return "None";
    GfString version = tokenAroundDot(line, ".-_");
    return version.empty() ? GfString("None") : version;
}

GfString PHALInfo::versionFileVersionOf(const char* versionPath, const char* issuePath)
{
    std::ifstream in(kvSysPath(versionPath));
    GfString line;
    while (in && std::getline(in, line)) {
        if (line.size() > 130)
            line.resize(130);
        if (line.find("VERSION") == GfString::npos)
            continue;
        size_t open = line.find('"');
        if (open != GfString::npos) {
            size_t close = line.find('"', open + 1);
            // In VERSION="1.4.2" the quotes are at 8 and 14, so 14 - 8 - 1 = 5 characters are
            // taken. Without a closing quote the rest of the line is the version.
            GfString text = line.substr(open + 1, close == GfString::npos ? GfString::npos : close - open - 1);
            if (!text.empty())
                return text;
        }
        // The first line with VERSION decides: if it has no quoted text, later lines are not tried
        // and the issue file is read instead.
        break;
    }
    if (readFirstLine(issuePath, 130, line)) {
        // Only the dot is extra here, so "Panel 7.1-2" gives "7.1".
        GfString version = tokenAroundDot(line, ".");
        if (!version.empty())
            return version;
    }
    return "None";
}

void PHALInfo::fillKernelEntry()
{
    fillRecord(2, kernelVersionOf("/proc/version").c_str(), c_noSerial);
}

void PHALInfo::fillRootVersionEntry()
{
    fillRecord(3, versionFileVersionOf("/.version", "/etc/issue").c_str(), c_noSerial);
}

void PHALInfo::fillOptVersionEntry()
{
    fillRecord(6, versionFileVersionOf("/opt/.version", "/etc/issue").c_str(), c_noSerial);
}

void PHALInfo::fillTouchEntry()
{
    fillRecord(5, m_owner ? m_owner->getTouchVersion() : "", c_noSerial);
}

DeviceInfoRecord* PHALInfo::getEntry(int index, int subIndex)
{
    // Callers such as setVersion() and readEntry() already hold this mutex, so it has to be one
    // the same thread can lock again.
    KvMutexLocker lock(m_mutex.get());
    if (index < 0)
        return nullptr;
    // Main records are tried first and ignore subIndex, as the radio's does. A main table of more
    // than 50 entries would hide the radio's record.
    if (index < static_cast<int>(m_entries.size()))
        return &m_entries[static_cast<size_t>(index)];
    if (index == c_extraIndex && subIndex >= 0 && subIndex < static_cast<int>(m_extraEntries.size()))
        return &m_extraEntries[static_cast<size_t>(subIndex)];
    if (index == c_meshRadioIndex && m_meshRadioEntry)
        return &*m_meshRadioEntry;
    return nullptr;
}

// read runs under the lock and should return a plain value, since the record may be refilled once
// the lock is gone.
template <typename T, typename Read> T PHALInfo::readEntry(int index, int subIndex, T none, Read read)
{
    KvMutexLocker lock(m_mutex.get());
    DeviceInfoRecord* record = getEntry(index, subIndex);
    return record ? read(*record) : none;
}

uint8_t PHALInfo::getPresent(int index, int subIndex)
{
    return readEntry<uint8_t>(index, subIndex, 0, [](const DeviceInfoRecord& r) { return r.present; });
}

uint32_t PHALInfo::getObjectId(int index, int subIndex)
{
    // A record not yet filled holds -1, which converts to 0xFFFFFFFF, the same answer as for no
    // record.
    return readEntry(index, subIndex, c_noNumber, [](const DeviceInfoRecord& r) { return uint32_t(r.objectId); });
}

uint32_t PHALInfo::getParentId(int index, int subIndex)
{
    return readEntry(index, subIndex, c_noNumber, [](const DeviceInfoRecord& r) { return uint32_t(r.parentId); });
}

uint32_t PHALInfo::getManufacturerId(int index, int subIndex)
{
    return readEntry(index, subIndex, c_noNumber, [](const DeviceInfoRecord& r) { return uint32_t(r.manufacturerId); });
}

uint32_t PHALInfo::getDeviceId(int index, int subIndex)
{
    return readEntry(index, subIndex, c_noNumber, [](const DeviceInfoRecord& r) { return uint32_t(r.deviceId); });
}

uint32_t PHALInfo::getFirmwareId(int index, int subIndex)
{
    return readEntry(index, subIndex, c_noNumber, [](const DeviceInfoRecord& r) { return uint32_t(r.firmwareId); });
}

const char* PHALInfo::readText(int index, int subIndex, std::optional<GfString> DeviceInfoRecord::*field)
{
    KvMutexLocker lock(m_mutex.get());
    DeviceInfoRecord* record = getEntry(index, subIndex);
    if (!record || !(record->*field))
        return nullptr;
    // A set's elements stay in place as others are added, so the pointer holds while the record's
    // own text is replaced. An equal text yields the copy already there, so repeated calls don't
    // enlarge the set.
    return m_handedOut.insert(*(record->*field)).first->c_str();
}

const char* PHALInfo::getVersion(int index, int subIndex)
{
    return readText(index, subIndex, &DeviceInfoRecord::version);
}

const char* PHALInfo::getDeviceName(int index, int subIndex)
{
    return readText(index, subIndex, &DeviceInfoRecord::name);
}

const char* PHALInfo::getMainDeviceName()
{
    return getDeviceName(0, 0);
}

const char* PHALInfo::getManufacturer(int index, int subIndex)
{
    return readText(index, subIndex, &DeviceInfoRecord::manufacturer);
}

const char* PHALInfo::getSerialNumber(int index, int subIndex)
{
    return readText(index, subIndex, &DeviceInfoRecord::serialNumber);
}

int PHALInfo::getObjectIdOf(int, int)
{
    // Both arguments are ignored: each index gets the same id unless a derived class overrides
    // this.
    return getDefaultObjectId();
}

int PHALInfo::getBoardTypeValue()
{
    return getBoardType();
}

int PHALInfo::getFirmwareIdOf(int, int)
{
    return getDefaultFirmwareId();
}
