#include "rfbserver/SrfbProto.h"

#include "base/Des.h"
#include "base/Logger.h"
#include "rfbserver/SrfbUpdateHeader.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr char c_Version[] = "RFB 003.003\n";

void log(const char* format, auto... args)
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, format, args...);
}
void log(const char* text)
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "%s", text);
}

uint32_t get16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0] << 8 | p[1]);
}
uint32_t get32(const uint8_t* p)
{
    return get16(p) << 16 | get16(p + 2);
}

} // namespace

SrfbProto::SrfbProto(SrfbConnection* connection, SrfbPixelSource* copier, SrfbProtoHost* host)
    : m_connection(connection)
    , m_copier(copier)
    , m_host(host)
    , m_name(host->desktopName())
    , m_password(host->password())
    , m_keyboard(host)
{
    host->screenSize(m_width, m_height);
}

SrfbProto::~SrfbProto() = default;

rfbColorMode SrfbProto::colorMode() const
{
    std::lock_guard lock(m_modeLock);
    return m_mode;
}

int SrfbProto::Connect()
{
    log("SrfbProto::Connect");
    m_updateRequested = false;
    m_raw = std::make_unique<EncodeRaw>(m_connection, m_copier);
    m_hextile = std::make_unique<EncodeHextile>(m_connection, m_copier);
    m_zrle = std::make_unique<EncodeZrle>(m_connection, m_copier);
    sendVersion();
    int result = checkVersion();
    if (result == 0)
        result = authenticate();
    if (result == 0)
        result = getShare();
    if (result == 0)
        sendInit();
    m_host->copierStart();
    log("SrfbProto::openSrfbConnection end %d", result);
    return result;
}

void SrfbProto::sendVersion()
{
    log("SrfbProto::sendVersion");
    m_connection->sendBytes(c_Version, 12);
}

int SrfbProto::checkVersion()
{
    log("SrfbProto::checkVersion");
    uint8_t v[12] = {};
    // Whatever does not start as a version string ends the connection
    // without waiting for twelve bytes that may never come.
    m_connection->readBytes(v, 4);
    bool ok = std::memcmp(v, "RFB", 3) == 0 && !m_connection->hasError();
    if (ok)
        m_connection->readBytes(v + 4, 8);
    ok = ok && v[11] == '\n';
    for (int i = 3; i < 11 && ok; ++i)
        ok = v[i] >= static_cast<uint8_t>(c_Version[i]);
    char text[12];
    for (int i = 0; i < 11; ++i)
        text[i] = (v[i] < 32 || v[i] > 127) ? ' ' : static_cast<char>(v[i]);
    text[11] = 0;
    log(ok ? "SrfbProto Version Passed [%s]" : "SrfbProto Version BAD [%s]", text);
    return ok ? 0 : 1;
}

// VNC authentication: the client enciphers our challenge with the first
// eight bytes of the password. The password itself is never logged.
int SrfbProto::authenticate()
{
    log("SrfbTcp::authenticate");
    uint8_t out[20];
    if (m_password.empty()) {
        srfbPut32(out, 1);
        m_connection->sendBytes(out, 4);
        log("SrfbTcp::authenticate passed");
        return 0;
    }
    m_host->randomBytes(m_challenge, 16);
    srfbPut32(out, 2);
    std::memcpy(out + 4, m_challenge, 16);
    m_connection->sendBytes(out, 20);
    uint8_t response[16];
    m_connection->readBytes(response, 16);
    if (m_connection->hasError())
        return 1;
    uint8_t key[8] = {};
    std::memcpy(key, m_password.data(), std::min<size_t>(8, m_password.size()));
    DesSchedule schedule;
    desSetKey(schedule, key, c_DesEncrypt);
    desCryptBlock(schedule, m_challenge, m_challenge);
    desCryptBlock(schedule, m_challenge + 8, m_challenge + 8);
    // Compared in full, so the time taken says nothing about the response.
    uint8_t diff = 0;
    for (int i = 0; i < 16; ++i)
        diff |= static_cast<uint8_t>(m_challenge[i] ^ response[i]);
    std::memset(key, 0, sizeof key);
    std::memset(&schedule, 0, sizeof schedule);
    srfbPut32(out, diff == 0 ? 0 : 1);
    m_connection->sendBytes(out, 4);
    if (diff != 0) {
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Warn, "SrfbTcp::authenticate failed");
        return 1;
    }
    log("SrfbTcp::authenticate passed");
    return 0;
}

int SrfbProto::getShare()
{
    log("SrfbTcp::getShare");
    uint8_t shared;
    m_connection->readBytes(&shared, 1);
    return m_connection->hasError() ? 1 : 0;
}

void SrfbProto::sendInit()
{
    log("SrfbTcp::sendInit");
    const size_t nameLength = std::min<size_t>(m_name.size(), 1024);
    uint8_t init[24 + 1024] = {};
    uint8_t* p = srfbPut16(init, static_cast<uint32_t>(m_width));
    p = srfbPut16(p, static_cast<uint32_t>(m_height));
    *p++ = 16;
    *p++ = 16;
    *p++ = 1;
    *p++ = 1;
    p = srfbPut16(p, 31);
    p = srfbPut16(p, 63);
    p = srfbPut16(p, 31);
    *p++ = 11;
    *p++ = 5;
    *p++ = 0;
    p += 3;
    p = srfbPut32(p, static_cast<uint32_t>(nameLength));
    std::memcpy(p, m_name.data(), nameLength);
    m_connection->sendBytes(init, static_cast<uint32_t>(24 + nameLength));
    setColorMode(rfbColorMode {});
}

void SrfbProto::setColorMode(const rfbColorMode& mode)
{
    {
        std::lock_guard lock(m_modeLock);
        m_mode = mode;
    }
    m_host->copierSetColorMode(mode);
}

int SrfbProto::parseSrfbMessage(const uint8_t* type)
{
    switch (*type) {
    case 0:
        return parseFormat();
    case 2:
        return parseEncode();
    case 3:
        return parseUpdateRequest();
    case 4:
        return parseKey();
    case 5:
        return parsePointer();
    case 6:
        return parseCutText();
    default:
        log("SrfbProto::parseSrfbMessage Error=%d [%c]", *type, *type >= 32 && *type < 127 ? *type : ' ');
        return 1;
    }
}

int SrfbProto::parseFormat()
{
    uint8_t b[19];
    m_connection->readBytes(b, 19);
    const rfbColorMode mode = rfbColorModeFromFormat(
        b[3], b[4], b[5], b[6], get16(b + 7), get16(b + 9), get16(b + 11), b[13], b[14], b[15]);
    log("ParseFormat %d,%d,%d,%d  %X,%X,%X  %d,%d,%d", mode.bitsPerPixel, mode.depth, mode.bigEndian, mode.trueColour,
        mode.redRightShift, mode.greenRightShift, mode.blueRightShift, mode.redShift, mode.greenShift, mode.blueShift);
    // Without a colour map the server cannot serve a palette client: it gets
    // no conversion buffer, so no updates, rather than wrong colours.
    if (mode.trueColour == 0) {
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Warn, "SrfbProto::parseFormat colour map not supported");
        rfbColorMode none = mode;
        none.bitsPerPixel = 0;
        setColorMode(none);
        return 0;
    }
    setColorMode(mode);
    return 0;
}

int SrfbProto::parseEncode()
{
    uint8_t b[4];
    m_connection->readBytes(b, 3);
    const uint32_t count = get16(b + 1);
    if (count != 0)
        m_encodingCount = std::min<uint32_t>(count, 10);
    bool examining = true;
    // The whole list is consumed, four bytes at a time, whatever its length.
    for (uint32_t i = 0; i < count && !m_connection->hasError(); ++i) {
        m_connection->readBytes(b, 4);
        if (i >= 10 || !examining)
            continue;
        const int32_t encoding = static_cast<int32_t>(get32(b));
        m_encodings[i] = static_cast<uint8_t>(encoding);
        if (encoding == c_SrfbEncodingRaw)
            examining = false;
        else if (encoding == c_SrfbEncodingHextile)
            m_useHextile = true, examining = false;
        else if (encoding == c_SrfbEncodingZrle)
            m_useZrle = true, examining = false;
    }
    log("ParseEncode count=%d %d,%d,%d,%d,%d,%d", m_encodingCount, m_encodings[0], m_encodings[1], m_encodings[2],
        m_encodings[3], m_encodings[4], m_encodings[5]);
    return 0;
}

int SrfbProto::parseUpdateRequest()
{
    uint8_t b[9];
    m_connection->readBytes(b, 9);
    const int x = static_cast<int>(get16(b + 1));
    const int y = static_cast<int>(get16(b + 3));
    const GfRect region { x, y, x + static_cast<int>(get16(b + 5)) - 1, y + static_cast<int>(get16(b + 7)) - 1 };
    // The copier answers as soon as it sees the flag: the region it clips to
    // and the queued full update must be there first.
    m_host->copierRequest(region, b[0] != 0);
    m_updateRequested = true;
    m_host->copierWake();
    return 0;
}

int SrfbProto::parseKey()
{
    uint8_t b[7];
    m_connection->readBytes(b, 7);
    const uint32_t symbol = get32(b + 3);
    const bool down = b[0] != 0;
    m_keyboard.processKey(symbol, down);
    return 0;
}

int SrfbProto::parsePointer()
{
    uint8_t b[5];
    m_connection->readBytes(b, 5);
    const uint8_t mask = b[0];
    const uint32_t x = get16(b + 1);
    const uint32_t y = get16(b + 3);
    if (mask == m_lastButtons && x == m_lastX && y == m_lastY)
        return 0;
    m_lastButtons = mask;
    m_lastX = x;
    m_lastY = y;
    int type = 0x8;
    if (m_pointerPressed && mask == 0) {
        type = 0x4;
        m_pointerPressed = false;
    } else if (!m_pointerPressed && mask != 0) {
        type = 0x2;
        m_pointerPressed = true;
    }
    const int buttons = ((mask & 1) ? 1 : 0) | ((mask & 2) ? 4 : 0) | ((mask & 4) ? 2 : 0);
    m_host->pointerEvent(type, static_cast<int>(x), static_cast<int>(y), buttons);
    m_host->activity();
    return 0;
}

int SrfbProto::parseCutText()
{
    uint8_t b[256];
    m_connection->readBytes(b, 7);
    uint32_t left = get32(b + 3);
    while (left != 0 && !m_connection->hasError()) {
        const int n = static_cast<int>(std::min<uint32_t>(left, sizeof b));
        m_connection->readBytes(b, n);
        left -= static_cast<uint32_t>(n);
    }
    return 0;
}

void SrfbProto::sendUpdate(const GfRect& rect)
{
    if (!m_raw)
        return;
    const rfbColorMode mode = colorMode();
    m_connection->clearBytesSent();
    m_connection->beginUpdate();
    if (m_useZrle) {
        m_zrle->setColorMode(&mode);
        m_zrle->encode(rect);
    } else if (m_useHextile) {
        m_hextile->setColorMode(&mode);
        m_hextile->encode(rect);
    } else {
        m_raw->setColorMode(&mode);
        m_raw->encode(rect);
    }
    m_connection->endUpdate();
}
