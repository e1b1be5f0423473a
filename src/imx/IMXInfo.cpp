#include "imx/IMXInfo.h"

#include "base/Logger.h"
#include "imx/IMXBoardTable.h"
#include "kv/kvSysRoot.h"
#include "phal/PHAL.h"
#include "phal/PhalHost.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

constexpr const char* c_boardNamePath = "/proc/qel_board_id/name";
constexpr const char* c_hardwareIdPath = "/proc/qel_board_id/hwid";
constexpr size_t c_textKept = 64;
constexpr int c_expansionIndex = 9;

bool readFile(const char* path, GfString& content)
{
    std::ifstream in(kvSysPath(path), std::ios::binary);
    if (!in)
        return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The first white-space delimited word of the text; empty when none.
GfString firstWord(const GfString& text, size_t maxChars)
{
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == GfString::npos)
        return {};
    size_t end = text.find_first_of(" \t\r\n", start);
    GfString word = text.substr(start, end == GfString::npos ? GfString::npos : end - start);
    if (word.size() > maxChars)
        word.resize(maxChars);
    return word;
}

GfString propertyOr(const char* name, const char* fallback)
{
    GfString value = PhalHost::get()->getVideoCardProperty(name);
    return value.empty() ? GfString(fallback) : value;
}

} // namespace

IMXInfo::IMXInfo(PHAL* owner)
    : PHALInfo(owner)
    , m_boardType(IMXBoardTable::c_unknown)
{
    readBoardFiles();
}

IMXInfo::~IMXInfo() = default;

void IMXInfo::readBoardFiles()
{
    KvMutexLocker lock(m_mutex.get());
    GfString content;
    GfString name;
    if (readFile(c_boardNamePath, content))
        name = firstWord(content, 63);
    if (name.empty())
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "Can't read name from /proc/qel_board_id/name!");
    unsigned hardwareId = 0;
    if (!readFile(c_hardwareIdPath, content) || std::sscanf(content.c_str(), "%x", &hardwareId) != 1)
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "Can't read HWID from /proc/qel_board_id/hwid!");
    int type = IMXBoardTable::typeOf(name.c_str());
    if (type != IMXBoardTable::c_unknown)
        m_boardType = type;

    for (int i = 0; i < c_objectCount; ++i) {
        BoardObject& o = m_objects[i];
        o = BoardObject {};
        o.objectId = static_cast<uint8_t>(i);
        o.hardwareId = static_cast<uint16_t>(hardwareId);
        char path[64];
        std::snprintf(path, sizeof path, "/proc/qel_board_id/0/%d/desc", i);
        unsigned firmwareId = 0;
        char shortName[65] = {};
        int consumed = 0;
        if (!readFile(path, content)
            || std::sscanf(content.c_str(), "%x %64s%n", &firmwareId, shortName, &consumed) != 2) {
            Logger::Instance()->Print("No info defined for  object %d", i);
            continue;
        }
        o.firmwareId = static_cast<uint16_t>(firmwareId);
        o.shortName = shortName;
        // The rest of the line after the short name, at most 128 characters read.
        size_t start = content.find_first_not_of(" \t", static_cast<size_t>(consumed));
        GfString description;
        if (start != GfString::npos) {
            description = content.substr(start, 128);
            size_t end = description.find_first_of("\r\n");
            if (end != GfString::npos)
                description.resize(end);
        }
        if (description.size() > c_textKept)
            description.resize(c_textKept);
        if (i == 0 && description.size() < 63)
            description += 'i';
        o.description = description;
    }
    m_boardName = name;
    Logger::Instance()->Print("Board type is %s(%x)", m_boardName.c_str(), static_cast<unsigned>(m_boardType));
}

const IMXInfo::BoardObject* IMXInfo::object(int index) const
{
    return index >= 0 && index < c_objectCount ? &m_objects[index] : nullptr;
}

int IMXInfo::getObjectIdOf(int, int index)
{
    const BoardObject* o = object(index);
    return o ? o->objectId : getDefaultObjectId();
}

int IMXInfo::getParentIdOf(int index)
{
    const BoardObject* o = object(index);
    return o ? o->parentId : 0;
}

int IMXInfo::getHardwareIdOf(int, int)
{
    KvMutexLocker lock(m_mutex.get());
    return m_objects[0].hardwareId;
}

int IMXInfo::getBoardType()
{
    KvMutexLocker lock(m_mutex.get());
    // A host panel's name is in no table, and the board is asked for often:
    // while unknown only the name is looked at again, and the files are read
    // (and logged) again only once it names a board of the table.
    if (m_boardType == IMXBoardTable::c_unknown) {
        GfString content;
        if (readFile(c_boardNamePath, content)
            && IMXBoardTable::typeOf(firstWord(content, 63).c_str()) != IMXBoardTable::c_unknown)
            readBoardFiles();
    }
    return m_boardType;
}

int IMXInfo::getBoardTypeValue()
{
    KvMutexLocker lock(m_mutex.get());
    return m_boardType;
}

int IMXInfo::getFirmwareIdOf(int, int index)
{
    KvMutexLocker lock(m_mutex.get());
    const BoardObject* o = object(index);
    return o ? o->firmwareId : getDefaultFirmwareId();
}

const char* IMXInfo::getDescriptionOf(int, int index)
{
    KvMutexLocker lock(m_mutex.get());
    const BoardObject* o = object(index);
    return o && o->description ? o->description->c_str() : nullptr;
}

GfString IMXInfo::getBoardName()
{
    KvMutexLocker lock(m_mutex.get());
    return m_boardName;
}

void IMXInfo::fillBootLoaderEntry()
{
    GfString content;
    GfString version;
    if (readFile("/proc/qel_uboot", content))
        version = firstWord(content, 79);
    fillRecord(4, version.empty() ? "None" : version.c_str(), c_noSerial);
}

void IMXInfo::fillIdentityEntry()
{
    if (!m_owner || m_owner->isTaveloS())
        return;
    fillRecord(7, m_owner->getIdentityString(), c_noSerial);
}

void IMXInfo::fillExpansionEntry()
{
    // The video box is asked before the lock is taken.
    bool card = PhalHost::get()->hasDigitalVideoCard();
    GfString type = card ? propertyOr("type", "PLZ-MP") : GfString("PLZ-MP(L)");
    GfString version = card ? propertyOr("version", "N/A") : GfString("N/A");
    GfString serial = card ? propertyOr("serialNo", c_noSerial) : GfString(c_noSerial);
    KvMutexLocker lock(m_mutex.get());
    m_objects[c_expansionIndex].description = type;
    fillRecord(c_expansionIndex, version.c_str(), serial.c_str());
}
