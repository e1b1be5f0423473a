// The name rules: web and device names, the unified name, host names and
// dotted addresses, and the text helpers they are made of.
#include "settings/LocalInfo.h"

#include "base/Logger.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr char c_WebNameChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz ()-_.:";
// Characters a unified name may not hold: they would break the strings and
// commands it is sent in.
constexpr char c_UnifiedNameRemoved[] = "\"'`=[]\\;,/~!@#$%^&*+{}|<>?\n";
static_assert(sizeof c_UnifiedNameRemoved - 1 == 27);

bool inSet(const char* set, char c)
{
    return c != '\0' && std::strchr(set, c) != nullptr;
}

bool isAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// One decimal group of a dotted quad; false unless it is 1 to 3 digits
// worth at most 255 (leading zeros allowed).
bool readOctet(const char*& p, int& value)
{
    const char* start = p;
    value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        if (value > 255)
            return false;
        ++p;
    }
    return p != start;
}

} // namespace

GfString LocalInfo::replaceInvalidChars(const GfString& text, const char* allowed, const char* replacement)
{
    GfString out;
    out.reserve(text.size());
    for (char c : text) {
        if (inSet(allowed, c))
            out += c;
        else
            out += replacement;
    }
    return out;
}

GfString LocalInfo::removeChars(const GfString& text, const char* set)
{
    GfString out;
    out.reserve(text.size());
    for (char c : text) {
        if (!inSet(set, c))
            out += c;
    }
    return out;
}

GfString LocalInfo::replaceChars(const GfString& text, const char* set, char replacement)
{
    GfString out(text);
    for (char& c : out) {
        if (inSet(set, c))
            c = replacement;
    }
    return out;
}

GfString LocalInfo::trim(const GfString& text)
{
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && space(text[begin]))
        ++begin;
    while (end > begin && space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

void LocalInfo::assignTruncated(GfString& out, const GfString& text)
{
    out.assign(text, 0, c_NameLimit);
}

GfString LocalInfo::cleanWebName(const GfString& text)
{
    GfString out;
    assignTruncated(out, trim(replaceInvalidChars(text, c_WebNameChars, "-")));
    return out;
}

GfString LocalInfo::cleanUnifiedName(const GfString& text)
{
    GfString out;
    assignTruncated(out, removeChars(text, c_UnifiedNameRemoved));
    return out;
}

void LocalInfo::setWebName(const GfString& text)
{
    setField(&LocalRecord::webName, cleanWebName(text));
}

void LocalInfo::setRqtDeviceName(const GfString& text)
{
    setField(&LocalRecord::rqtDeviceName, cleanWebName(text));
}

void LocalInfo::setDeviceUnifiedName(const GfString& text)
{
    saveIf(setField(&LocalRecord::deviceUnifiedName, cleanUnifiedName(text)));
}

GfString LocalInfo::getDeviceUnifiedName() const
{
    KvMutexLocker lock(m_mutex.get());
    if (!m_record.deviceUnifiedName.empty())
        return m_record.deviceUnifiedName;
    return GfString("Device ") + std::to_string(m_record.deviceNumberInUse);
}

GfString LocalInfo::sanitizeHostName(const GfString& text)
{
    GfString out(text);
    for (char& c : out) {
        if (!isAsciiAlnum(c))
            c = '-';
    }
    std::size_t begin = out.find_first_not_of('-');
    if (begin == GfString::npos)
        return {};
    return out.substr(begin, out.find_last_not_of('-') - begin + 1);
}

void LocalInfo::normalizeIpAddress(const char* text, char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return;
    buffer[0] = '\0';
    if (!text)
        return;
    int octets[4];
    const char* p = text;
    bool quad = true;
    for (int i = 0; i < 4 && quad; ++i) {
        quad = readOctet(p, octets[i]) && (i == 3 ? *p == '\0' : *p++ == '.');
    }
    if (quad) {
        std::snprintf(buffer, size, "%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
        Logger::Instance()->Log(LogCat::Network, LogLevel::Diag,
            "SetupNetwork::setDeviceIP: Convert it %d.%d.%d.%d final[%s]", octets[0], octets[1], octets[2], octets[3],
            buffer);
        return;
    }
    std::snprintf(buffer, size, "%s", text);
}
