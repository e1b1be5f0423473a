#include "xml/XmlParser.h"

#include "base/GfStringOps.h"
#include "base/Logger.h"
#include "xml/XmlDesCipher.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

constexpr char c_Blank = ' ';
constexpr int c_EntityNameSize = 8; // longer than any name in the entity table
constexpr char c_EntityChars[] = "<>&'\"";

struct PayloadSettings {
    std::mutex mutex;
    XmlDesCipher des;
    XmlPayloadCipher* cipher = &des;
    unsigned char key[XmlPayloadCipher::c_KeySize];
    PayloadSettings() { std::memcpy(key, XmlPayloadCipher::c_DefaultKey, sizeof key); }
};

PayloadSettings& payloadSettings()
{
    static PayloadSettings settings;
    return settings;
}

bool isDigit(int ch)
{
    return ch >= '0' && ch <= '9';
}

// Copies at most size - 1 bytes of [begin, end) and terminates.
void copyText(char* out, int size, const char* begin, const char* end)
{
    std::size_t length = static_cast<std::size_t>(end - begin);
    if (length > static_cast<std::size_t>(size - 1))
        length = static_cast<std::size_t>(size - 1);
    std::memcpy(out, begin, length);
    out[length] = 0;
}

std::uint32_t readDigits(const char*& p, bool* any)
{
    std::uint32_t value = 0;
    const char* start = p;
    while (isDigit(*p))
        value = value * 10u + static_cast<std::uint32_t>(*p++ - '0');
    if (any)
        *any = p != start;
    return value;
}

std::uint32_t readUnsigned(const char*& p, bool* any)
{
    while (*p == c_Blank)
        ++p;
    return readDigits(p, any);
}

std::int32_t readInt(const char*& p)
{
    while (*p == c_Blank)
        ++p;
    bool negative = *p == '-';
    if (negative)
        ++p;
    std::uint32_t value = readDigits(p, nullptr);
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// The next* readers also step over the character that ended the number.
void stepPastSeparator(const char*& p)
{
    if (*p)
        ++p;
}

// A character that is no digit leaves p on it and *bad set: a caller that
// loops over groups must stop there, for p does not move past it.
unsigned readHex(const char*& p, int digits, bool* bad)
{
    unsigned value = 0;
    for (int i = 0; i < digits && p[i]; ++i) {
        int digit = XmlParser::hexDigit(static_cast<unsigned char>(p[i]));
        if (digit < 0) {
            p += i;
            if (bad)
                *bad = true;
            return 0;
        }
        value = value * 16u + static_cast<unsigned>(digit);
    }
    for (int i = 0; i < digits && *p; ++i)
        ++p;
    return value;
}

} // namespace

const XmlTag XmlParser::c_RootTable[] = {
    { "root", 1 },
    { "supportFileList", 2 },
    { "versionInfo", 3 },
    { "projectInfo", 4 },
    { "panelSetup", 5 },
    { "pageList", 6 },
    { "page", 7 },
    { "fontList", 8 },
    { "paletteData", 9 },
    { "iconList", 10 },
    { "borderData", 11 },
    { "cursorData", 12 },
    { "sliderData", 13 },
    { "effectData", 14 },
    { "popupEffectData", 15 },
    { "resourceList", 16 },
    { "externalButtons", 17 },
    { "paletteList", 18 },
    { "fwFeatureList", 19 },
    { "tableList", 20 },
    { "localInfo", 24 },
    { "phalInfo", 25 },
    { "passcode", 26 },
    { "profileList", 27 },
    { "subPageSets", 28 },
    { "", 0 },
};

const XmlTag XmlParser::c_EntityTable[] = {
    { "lt", 1 },
    { "gt", 2 },
    { "amp", 3 },
    { "apos", 4 },
    { "quot", 5 },
    { "", 0 },
};

XmlParser::XmlParser()
    : m_token(std::make_unique<XmlToken>())
{
}

XmlParser::~XmlParser() = default;

void XmlParser::setDevice(GZIODevice* device)
{
    m_deviceSource.attach(device);
    setSource(device ? &m_deviceSource : nullptr);
}

void XmlParser::setSource(XmlByteSource* source)
{
    m_source = source;
    m_tagCount = 0;
    m_pos = 0;
    m_fill = 0;
    m_bytesRead = 0;
    m_refusal.clear();
    m_error = source == nullptr;
}

void XmlParser::refuse(GfString why)
{
    if (m_refusal.empty())
        m_refusal = std::move(why);
    m_error = true;
}

int XmlParser::refill()
{
    m_pos = 0;
    m_fill = 0;
    if (!m_source)
        return -1;
    int count = m_source->readBlock(m_buffer, c_ReadBufferSize);
    if (count < 0)
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlParser::readChar Read Error %d", count);
    if (count <= 0)
        return -1;
    // Counted as read, so that an endless or inflating source stops at the
    // bound however the bytes come.
    m_bytesRead += static_cast<std::size_t>(count);
    if (m_byteLimit != 0 && m_bytesRead > m_byteLimit) {
        char why[64];
        std::snprintf(why, sizeof why, "it is larger than %zu bytes", m_byteLimit);
        refuse(why);
        return -1;
    }
    m_fill = count < c_ReadBufferSize ? count : c_ReadBufferSize;
    m_pos = 1;
    return static_cast<unsigned char>(m_buffer[0]);
}

bool XmlParser::parseFile()
{
    if (!m_token)
        m_error = true;
    if (m_error)
        return true;
    if (!skipHeader())
        return true;

    XmlToken* token = m_token.get();
    getTag(token);
    if (m_error)
        return true;
    if (lookupTag(c_RootTable, token->name) == XmlRootId::Root) {
        if (token->kind == XmlToken::Start)
            parseRoot(token);
        return m_error;
    }
    Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlParser::parseFile Root Error tag=%s", token->name);
    return m_error;
}

// The first tag, conventionally the declaration, is skipped unread.
bool XmlParser::skipHeader()
{
    ++m_tagCount;
    int ch;
    while ((ch = readChar()) != '<') {
        if (ch <= 0)
            goto truncated;
    }
    while ((ch = readChar()) != '>') {
        if (ch <= 0)
            goto truncated;
    }
    return true;

truncated:
    m_error = true;
    Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlParser::parseFile Header Error ch=%X", ch);
    return false;
}

void XmlParser::getTag(XmlToken* token)
{
    ++m_tagCount;
    token->attributes.count = 0;
    token->kind = XmlToken::Start;
    if (m_error)
        return;

    readPayload(token);
    if (m_error)
        return;

    int ch = readChar();
    if (ch == '/') {
        token->kind = XmlToken::End;
        ch = readChar();
    }
    // The whole tag text is read to its '>', but only what fits is stored;
    // an over-long text is an error, so the cut never reaches a receiver.
    char* name = token->name;
    int length = 0;
    bool blank = false;
    while (ch != '>') {
        if (ch <= 0) {
            m_error = true;
            break;
        }
        if (length < XmlToken::c_NameSize)
            name[length] = static_cast<char>(ch);
        ++length;
        blank |= ch == c_Blank;
        ch = readChar();
    }
    int stored = length < XmlToken::c_NameSize ? length : XmlToken::c_NameSize;
    if (stored > 0 && name[stored - 1] == '/') {
        token->kind = XmlToken::End;
        token->payload[0] = 0;
        --length;
        --stored;
    }
    if (length >= XmlToken::c_NameSize) {
        m_error = true;
        stored = XmlToken::c_NameSize - 1;
    }
    name[stored] = 0;
    if (stored == 0)
        m_error = true; // "<>" or "</>": no element to name

    if (token->kind == XmlToken::Start) {
        token->payload[0] = 0;
        token->attributes.name[0] = 0;
        token->attributes.value[0] = 0;
        token->attributes.rest[0] = 0;
        if (blank && !m_error)
            parseAttribute(token, stored);
    }
    if (m_error)
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlParser::getTag Error %s", name);
}

void XmlParser::readPayload(XmlToken* token)
{
    char* out = token->payload;
    constexpr int limit = XmlToken::c_PayloadSize - 1;
    int count = 0;
    int ch;
    for (;;) {
        // Plain text straight from the read buffer; entities, the end of the
        // buffer and the bytes that stop the payload take the slow path.
        while (m_pos < m_fill) {
            char c = m_buffer[m_pos];
            if (c == '<' || c == '&' || c == 0 || count >= limit)
                break;
            out[count++] = c;
            ++m_pos;
        }
        ch = readChar();
        if (ch == '<')
            break;
        if (ch == '&')
            ch = readEntity();
        if (ch <= 0 || count >= limit) {
            m_error = true;
            Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlParser::getPayload Error t=%s ch=%X i=%d",
                token->name, static_cast<unsigned>(ch), count);
            break;
        }
        out[count++] = static_cast<char>(ch);
    }
    out[count] = 0;
}

// After '&': the character the entity stands for, 0 for an unknown or zero
// one, -1 when the input ends inside it.
int XmlParser::readEntity()
{
    int ch = readChar();
    if (ch == '#') {
        std::uint32_t code = 0;
        ch = readChar();
        if (ch == 'x') {
            int digit;
            while ((digit = XmlParser::hexDigit(ch = readChar())) >= 0)
                code = code * 16u + static_cast<std::uint32_t>(digit);
        } else {
            if (ch <= 0)
                return ch;
            code = isDigit(ch) ? static_cast<std::uint32_t>(ch - '0') : 0;
            while (isDigit(ch = readChar()))
                code = code * 10u + static_cast<std::uint32_t>(ch - '0');
        }
        // The character that ended the digits (normally ';') is consumed.
        if (ch <= 0)
            return ch;
        return static_cast<int>(code & 0xFFu);
    }

    char name[c_EntityNameSize];
    int length = 0;
    do {
        if (ch <= 0)
            return ch;
        if (ch == '<' || length == c_EntityNameSize - 1)
            return 0; // cannot be in the table
        name[length++] = static_cast<char>(ch);
        ch = readChar();
    } while (ch != ';');
    name[length] = 0;
    int id = lookupTag(c_EntityTable, name);
    return id ? static_cast<unsigned char>(c_EntityChars[id - 1]) : 0;
}

void XmlParser::parseAttribute(XmlToken* token, int length)
{
    char* text = token->name;
    const char* end = text + length;
    XmlAttributes& attributes = token->attributes;

    const char* blank = static_cast<const char*>(std::memchr(text, c_Blank, static_cast<std::size_t>(length)));
    const char* p = blank ? blank : end;
    while (p < end && *p == c_Blank)
        ++p;
    const char* nameBegin = p;
    while (p < end && *p != c_Blank && *p != '=')
        ++p;
    const char* open
        = p < end ? static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p))) : nullptr;
    const char* close = open
        ? static_cast<const char*>(std::memchr(open + 1, '"', static_cast<std::size_t>(end - open - 1)))
        : nullptr;
    if (p == nameBegin || !close) {
        m_error = true;
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlParser::checkAttribute Error %s", text);
    } else {
        copyText(attributes.name, XmlAttributes::c_TextSize, nameBegin, p);
        copyText(attributes.value, XmlAttributes::c_TextSize, open + 1, close);
        attributes.count = 1;
        if (close + 1 < end && close[1] == c_Blank)
            copyText(attributes.rest, XmlAttributes::c_TextSize, close + 1, end);
    }
    if (blank)
        text[blank - text] = 0;
}

void XmlParser::skipToEnd(XmlToken* token, const XmlTag* table, int id)
{
    while (!m_error) {
        getTag(token);
        if (!m_error && token->kind == XmlToken::End && lookupTag(table, token->name) == id)
            return;
    }
}

void XmlParser::readRoot(XmlToken* token, const char* className, const SectionReader& section, int logLevel)
{
    while (!m_error) {
        getTag(token);
        if (m_error)
            return;
        if (token->kind == XmlToken::End) {
            if (lookupTag(c_RootTable, token->name) != XmlRootId::Root)
                Logger::Instance()->Log(
                    LogCat::Xml, logLevel, "%s::parseRoot End Error tag=%s", className, token->name);
            return;
        }
        if (!section(token, lookupTag(c_RootTable, token->name))) {
            Logger::Instance()->Log(LogCat::Xml, logLevel, "%s::parseRoot Start Error tag=%s", className, token->name);
            return;
        }
    }
}

void XmlParser::readList(
    XmlToken* token, const XmlTag* table, int listId, int itemId, const std::function<void(XmlToken* token)>& item)
{
    while (!m_error) {
        getTag(token);
        if (m_error)
            return;
        int id = lookupTag(table, token->name);
        if (token->kind == XmlToken::End && id == listId)
            return;
        if (token->kind == XmlToken::Start && id == itemId)
            item(token);
    }
}

bool XmlParser::readRecord(XmlToken* token, const XmlTag* table, int recordId, const Setter& set)
{
    while (!m_error) {
        getTag(token);
        if (m_error || token->kind != XmlToken::End)
            continue;
        int id = lookupTag(table, token->name);
        if (id == recordId)
            return true;
        decryptPayload(token);
        set(id, token->payload, &token->attributes);
    }
    return false;
}

void XmlParser::decryptPayload(XmlToken* token)
{
    if (toUnsigned(getAttribute(&token->attributes, "encrypted")) == 0)
        return;
    char* text = token->payload;
    std::size_t length = std::strlen(text);
    if (length == 0 || length % 16 != 0 || length / 2 > 16382)
        return;
    for (std::size_t i = 0; i < length; ++i) {
        if (XmlParser::hexDigit(static_cast<unsigned char>(text[i])) < 0)
            return;
    }

    XmlPayloadCipher* cipher;
    unsigned char key[XmlPayloadCipher::c_KeySize];
    {
        PayloadSettings& settings = payloadSettings();
        std::lock_guard lock(settings.mutex);
        cipher = settings.cipher;
        std::memcpy(key, settings.key, sizeof key);
    }
    // Decoded in place: byte i is written only after digits 2i and 2i+1 are read.
    std::size_t size = length / 2;
    const char* p = text;
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(hexByte(p));
    cipher->decryptBlocks(key, reinterpret_cast<unsigned char*>(text), static_cast<int>(size));
    text[size] = 0;
}

void XmlParser::setPayloadCipher(XmlPayloadCipher* cipher)
{
    PayloadSettings& settings = payloadSettings();
    std::lock_guard lock(settings.mutex);
    settings.cipher = cipher ? cipher : &settings.des;
}

bool XmlParser::setPayloadKey(std::string_view key)
{
    if (key.size() != XmlPayloadCipher::c_KeySize) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlParser::setPayloadKey Error size=%zu", key.size());
        return false;
    }
    PayloadSettings& settings = payloadSettings();
    std::lock_guard lock(settings.mutex);
    std::memcpy(settings.key, key.data(), sizeof settings.key);
    return true;
}

int XmlParser::lookupTag(const XmlTag* table, const char* name)
{
    if (!table || !name)
        return 0;
    for (; table->name[0]; ++table) {
        if (std::strcmp(table->name, name) == 0)
            return table->id;
    }
    return 0;
}

const char* XmlParser::lookupName(const XmlTag* table, int id)
{
    if (table && id != 0) {
        for (; table->name[0]; ++table) {
            if (table->id == id)
                return table->name;
        }
    }
    return "error";
}

const char* XmlParser::getAttribute(const XmlAttributes* attributes, const char* name)
{
    // The count is not looked at: an end tag carries the attribute of the
    // element's start tag, which is how receivers see it.
    if (!attributes || !name || std::strcmp(attributes->name, name) != 0)
        return "";
    return attributes->value;
}

std::uint32_t XmlParser::toUnsigned(const char* text)
{
    return text ? readUnsigned(text, nullptr) : 0;
}

std::int32_t XmlParser::toInt(const char* text)
{
    return text ? readInt(text) : 0;
}

std::int32_t XmlParser::nextInt(const char*& p)
{
    if (!p)
        return 0;
    std::int32_t value = readInt(p);
    stepPastSeparator(p);
    return value;
}

std::uint32_t XmlParser::nextUnsigned(const char*& p)
{
    if (!p)
        return 0;
    std::uint32_t value = readUnsigned(p, nullptr);
    stepPastSeparator(p);
    return value;
}

bool XmlParser::scanUnsigned(std::uint32_t& out, const char*& p)
{
    if (!p)
        return false;
    bool any = false;
    out = readUnsigned(p, &any);
    stepPastSeparator(p);
    return any;
}

unsigned XmlParser::hexWord(const char*& p)
{
    return p ? readHex(p, 4, nullptr) : 0;
}

unsigned XmlParser::hexByte(const char*& p)
{
    return p ? readHex(p, 2, nullptr) : 0;
}

bool XmlParser::scanHexWord(unsigned& out, const char*& p)
{
    bool bad = !p;
    out = p ? readHex(p, 4, &bad) : 0;
    return !bad;
}

bool XmlParser::scanHexByte(unsigned& out, const char*& p)
{
    bool bad = !p;
    out = p ? readHex(p, 2, &bad) : 0;
    return !bad;
}

int XmlParser::hexDigit(int ch)
{
    return ch >= 0 && ch <= 0x7F ? GfStringOps::hexDigitValue(static_cast<char>(ch)) : -1;
}
