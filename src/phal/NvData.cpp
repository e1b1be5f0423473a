#include "phal/NvData.h"

#include "base/Logger.h"
#include "phal/NvInterface.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* c_paramEntry = "qel_param";
constexpr const char* c_paramName = "res";

bool isParamName(const char* name)
{
    return std::strcmp(name, c_paramName) == 0;
}

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

int copyOut(char* buffer, const char* value, size_t length, int maxLength)
{
    size_t count = length < static_cast<size_t>(maxLength) ? length : static_cast<size_t>(maxLength);
    std::memcpy(buffer, value, count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

} // namespace

NvData::NvData(NvInterface* store)
    : m_mutex(makeKvMutex())
    , m_store(store)
{
    if (!m_store)
        return;
    m_size = m_store->getSize();
    if (m_size < 0)
        m_size = 0;
    // One byte more than the block, always NUL, ends every text in it.
    m_block.assign(static_cast<size_t>(m_size) + 1, 0);
    if (!m_store->getData(m_block.data())) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "NvData::NvData Failed getData");
        return;
    }
    m_block[m_size] = 0;
    m_lDataCrc = m_store->calculateCrc(0, m_block.data(), m_size);
    uint32_t stored = m_store->getDataCrc();
    m_valid = m_lDataCrc == stored;
    if (m_valid) {
        m_store->verifyNv();
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Info, "NvData::NvData Good CRC");
        return;
    }
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "NvData::NvData Mismatch CRC ");
    Logger::Instance()->Print("NvData:: m_lDataCrc = 0x%lx, getDataCrc() returned 0x%lx",
        static_cast<unsigned long>(m_lDataCrc), static_cast<unsigned long>(stored));
    dump();
}

NvData::~NvData() = default;

void NvData::dump() const
{
    // 16 bytes a line, "  %02X %02X ..."; the last line holds what is left.
    for (int line = 0; line < m_size; line += 16) {
        char text[16 * 3 + 3] = " ";
        size_t used = 1;
        for (int i = line; i < m_size && i < line + 16; ++i)
            used += static_cast<size_t>(std::snprintf(text + used, sizeof text - used, " %02X", m_block[i]));
        Logger::Instance()->Print("%s", text);
    }
}

bool NvData::isDataValid() const
{
    KvMutexLocker lock(m_mutex.get());
    return m_valid;
}

int NvData::endOffset() const
{
    int pos = 0;
    while (pos < m_size && m_block[pos]) {
        const void* nul = std::memchr(m_block.data() + pos, 0, static_cast<size_t>(m_size - pos));
        if (!nul)
            return m_size;
        pos = static_cast<int>(static_cast<const uint8_t*>(nul) - m_block.data()) + 1;
    }
    return pos < m_size ? pos : m_size;
}

bool NvData::findEntry(const char* name, int& start, int& length) const
{
    if (!m_valid || m_size == 0 || !m_block[0])
        return false;
    size_t nameLength = std::strlen(name);
    int pos = 0;
    while (pos < m_size && m_block[pos]) {
        const auto* entry = reinterpret_cast<const char*>(m_block.data() + pos);
        const void* nul = std::memchr(entry, 0, static_cast<size_t>(m_size - pos));
        if (!nul)
            return false;
        int entryLength = static_cast<int>(static_cast<const char*>(nul) - entry) + 1;
        // The entry's name runs to its first '='.
        const char* equals = std::strchr(entry, '=');
        if (equals && static_cast<size_t>(equals - entry) == nameLength && std::memcmp(entry, name, nameLength) == 0) {
            start = pos;
            length = entryLength;
            return true;
        }
        pos += entryLength;
    }
    return false;
}

int NvData::find(const char* name) const
{
    int start, length;
    if (!findEntry(name, start, length))
        return -1;
    return start + static_cast<int>(std::strlen(name)) + 1;
}

void NvData::removeEntry(int start, int length)
{
    int end = endOffset();
    int next = start + length;
    // The following entries move down, the ending empty entry with them.
    int moved = end < m_size ? end + 1 - next : m_size - next;
    std::memmove(m_block.data() + start, m_block.data() + next, static_cast<size_t>(moved));
    m_block[start + moved - (end < m_size ? 1 : 0)] = 0;
}

void NvData::updateCrc()
{
    m_lDataCrc = m_store->calculateCrc(0, m_block.data(), m_size);
}

int NvData::set(const char* name, const char* value)
{
    KvMutexLocker lock(m_mutex.get());
    return setLocked(name, value);
}

int NvData::setLocked(const char* name, const char* value)
{
    if (m_block.empty() || !name || !value)
        return -1;
    int start = 0, oldLength = 0;
    bool exists = findEntry(name, start, oldLength);
    if (!*value) {
        if (exists)
            removeEntry(start, oldLength);
        updateCrc();
        return 0;
    }
    int needed = static_cast<int>(std::strlen(name) + std::strlen(value)) + 3;
    // The room there will be once the old entry has gone: a value that does
    // not fit must not cost the entry it was meant to replace.
    int room = m_size - (endOffset() - (exists ? oldLength : 0));
    if (needed > room) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error,
            "NvData::set() Error: NvData overflow, \"%s\" not written; len[%d], varSize[%d]", name, needed, room);
        return -1;
    }
    if (exists)
        removeEntry(start, oldLength);
    int end = endOffset();
    std::string entry = std::string(name) + "=" + value;
    std::memcpy(m_block.data() + end, entry.data(), entry.size());
    m_block[end + entry.size()] = 0;
    m_block[end + entry.size() + 1] = 0;
    updateCrc();
    return 0;
}

int NvData::commit()
{
    KvMutexLocker lock(m_mutex.get());
    return commitLocked();
}

int NvData::commitLocked()
{
    if (!m_valid)
        return -1;
    return m_store->setData(m_block.data(), m_size, m_lDataCrc);
}

int NvData::erase()
{
    KvMutexLocker lock(m_mutex.get());
    if (!m_store)
        return -1;
    std::fill(m_block.begin(), m_block.end(), 0);
    updateCrc();
    m_valid = true;
    return commitLocked();
}

int NvData::getNv(const char* name, char* buffer, int maxLength)
{
    KvMutexLocker lock(m_mutex.get());
    if (!m_valid) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn, "NvData::getNv isDataValid() == FALSE, value not read");
        return -1;
    }
    if (!buffer) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn, "NvData::getNv buf==NULL");
        return -1;
    }
    buffer[0] = '\0';
    if (!name) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn, "NvData::getNv name==NULL");
        return -1;
    }
    if (maxLength < 0)
        maxLength = 0;
    if (isParamName(name))
        return getParam(name, buffer, maxLength);
    int offset = find(name);
    if (offset < 0)
        return 0;
    const auto* value = reinterpret_cast<const char*>(m_block.data() + offset);
    return copyOut(buffer, value, std::strlen(value), maxLength);
}

int NvData::setNv(const char* name, const char* value)
{
    KvMutexLocker lock(m_mutex.get());
    if (!m_valid) {
        Logger::Instance()->Log(
            LogCat::Phal, LogLevel::Warn, "NvData::setNv isDataValid() == FALSE, value not written");
        return -1;
    }
    if (!value || !*value) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn, "NvData::setNv val==NULL");
        return -1;
    }
    if (!name) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn, "NvData::setNv name==NULL");
        return -1;
    }
    // A name with '=' (or none at all) would make an entry no read can find.
    if (!*name || std::strchr(name, '=')) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn, "NvData::setNv invalid name \"%s\"", name);
        return -1;
    }
    if (isParamName(name))
        return setParam(name, value);
    int result = setLocked(name, value);
    return result == 0 ? commitLocked() : result;
}

bool NvData::findItem(const char* list, const char* name, int& item, int& value, int& valueLength)
{
    // Whole item names only: "res" is not the tail of "pres".
    size_t nameLength = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name)) {
        if (p != list && !isSpace(p[-1]))
            continue;
        if (p[nameLength] != '=')
            continue;
        const char* v = p + nameLength + 1;
        while (*v == ' ')
            ++v;
        const char* e = v;
        while (*e && !isSpace(*e))
            ++e;
        item = static_cast<int>(p - list);
        value = static_cast<int>(v - list);
        valueLength = static_cast<int>(e - v);
        return true;
    }
    return false;
}

int NvData::getParam(const char* name, char* buffer, int maxLength) const
{
    buffer[0] = '\0';
    int offset = find(c_paramEntry);
    if (offset < 0)
        return 0;
    const auto* list = reinterpret_cast<const char*>(m_block.data() + offset);
    int item, value, length;
    if (!findItem(list, name, item, value, length))
        return 0;
    return copyOut(buffer, list + value, static_cast<size_t>(length), maxLength);
}

int NvData::setParam(const char* name, const char* value)
{
    int offset = find(c_paramEntry);
    if (offset < 0)
        return -1;
    std::string list(reinterpret_cast<const char*>(m_block.data() + offset));
    int item, oldValue, oldLength;
    if (!findItem(list.c_str(), name, item, oldValue, oldLength))
        return 0;
    if (list.compare(static_cast<size_t>(oldValue), static_cast<size_t>(oldLength), value) == 0)
        return 0;
    std::string before = list.substr(0, static_cast<size_t>(item));
    size_t afterStart = static_cast<size_t>(oldValue + oldLength);
    while (afterStart < list.size() && isSpace(list[afterStart]))
        ++afterStart;
    std::string after = list.substr(afterStart);
    std::string updated = std::string(name) + "=" + value;
    if (!before.empty())
        updated += " " + before;
    if (!after.empty())
        updated += " " + after;
    int result = setLocked(c_paramEntry, updated.c_str());
    return result == 0 ? commitLocked() : result;
}

int NvData::getUmData()
{
    return m_store ? m_store->getUmData() : 0;
}

int NvData::setUmData(int value)
{
    return m_store ? m_store->setUmData(value) : -1;
}
