/*
 * Runs a connection in two phases over the stream given to setStream, which must be set first.
 * openRfbConnection performs the handshake in a fixed order: version, security, shared flag,
 * server info, pixel format, encodings. After that, parseRfbMessage takes one server message per
 * call, handing update rectangles to decoders made on demand and reading past what the client does
 * not use, so that the stream stops at the next message. Handshake replies go out through
 * sendDirect, while update requests, keys and pointer events go through queueSend. Reads are
 * checked afterwards through the stream's hasError.
 */
#include "rfbclient/RfbProto.h"

#include "base/Des.h"
#include "base/Logger.h"
#include "rfbclient/DecodeCopy.h"
#include "rfbclient/DecodeCorre.h"
#include "rfbclient/DecodeHextile.h"
#include "rfbclient/DecodeRaw.h"
#include "rfbclient/DecodeRre.h"
#include "rfbclient/DecodeZrle.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/RfbStream.h"
#include "rfbclient/RfbWire.h"

#include <algorithm>
#include <cstring>

RfbProto::RfbProto(RfbBuffer* owner)
    : m_buffer(owner)
{
}

RfbProto::~RfbProto() = default;

// The lock pairs with the one in authenticateVnc, so a password is not replaced while a response
// is being computed from it. Clearing the count lets openRfbConnection get past its limit of two
// failures again.
void RfbProto::setPassword(const GfString& password)
{
    std::lock_guard<std::mutex> lock(m_passwordLock);
    m_password = password;
    m_authFailures = 0;
}

// A decoder copies the bytes per pixel and the stream pointer when it is made, so those of an
// earlier connection must not serve a new one.
void RfbProto::deleteDecoders()
{
    for (auto& d : m_decoders)
        d.reset();
}

// Returns its first argument so that a handshake step can report and leave in one statement. A
// state of 0 leaves the buffer's state as it is.
int RfbProto::failConnection(int result, int state)
{
    if (state != 0)
        m_buffer->setState(state);
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbProto::openRfbConnection Done (error=%d)", result);
    return result;
}

int RfbProto::openRfbConnection()
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbProto::openRfbConnection bpp=%d comp=%d",
        m_bytesPerPixel.load(), int(m_compress.load()));
    deleteDecoders();
    // A mark left from the previous connection would make requestUpdate swallow the first
    // incremental request of this one.
    m_updateRequested = false;

    uint8_t version[12];
    m_stream->readBytes(version, 12);
    // A printable copy for the log only: the first 11 bytes with control and non-ASCII bytes as
    // spaces. The twelfth should be the newline, so its place takes the terminator.
    char shown[12];
    for (int i = 0; i < 11; ++i)
        shown[i] = version[i] >= 32 && version[i] <= 127 ? char(version[i]) : ' ';
    shown[11] = '\0';
    auto digits = [&](int from) {
        return std::all_of(version + from, version + from + 3, [](uint8_t c) { return c >= '0' && c <= '9'; });
    };
    // Any three-digit numbers pass, so "RFB 003.008\n" is accepted as well as "RFB 003.003\n"; the
    // stream error is part of the test because a short read leaves no usable version.
    const bool good = std::memcmp(version, "RFB ", 4) == 0 && digits(4) && version[7] == '.' && digits(8)
        && version[11] == '\n' && !m_stream->hasError();
    if (!good) {
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbProto Version BAD [%s]", shown);
        return failConnection(1, RfbBuffer::c_stateServerError);
    }
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbProto Version [%s]", shown);

    // Checked before the client answers, so after two rejected passwords a further connection ends
    // here without making another attempt at the server.
    if (m_authFailures >= 2) {
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Warn,
            "RfbProto::openRfbConnection %d authentication failures: cannot proceed until the password is changed",
            m_authFailures.load());
        return failConnection(1, RfbBuffer::c_stateServerError);
    }
    // Answering 3.3 whatever the server offered fixes the form of what follows: the server chooses
    // the security type itself and sends it as one 32-bit word.
    m_stream->sendDirect("RFB 003.003\n", 12);

    uint8_t word[4];
    const uint32_t security = rfbWire::get32(m_stream->readBytes(word, 4));
    if (m_stream->hasError())
        return failConnection(1, RfbBuffer::c_stateServerError);
    switch (security) {
    case c_authFailed:
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbProto::openRfbConnection c_authFailed");
        return failConnection(1, RfbBuffer::c_stateServerError);
    // In RFB 3.3 no result word follows this type, so the next thing on the wire is the client's
    // shared flag.
    case c_authNone:
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbProto::openRfbConnection c_authNone");
        break;
    case c_authVnc:
        if (const int result = authenticateVnc(); result != 0) {
            Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbProto::openRfbConnection c_authVnc Failure");
            return failConnection(result, RfbBuffer::c_statePassword);
        }
        break;
    default:
        // A scheme this client does not speak: going on would read the
        // server's authentication bytes as its ServerInit.
        Logger::Instance()->Log(
            LogCat::Desktop, LogLevel::Warn, "RfbProto::openRfbConnection security type %u not supported", security);
        return failConnection(1, RfbBuffer::c_stateServerError);
    }

    // A non-zero flag asks the server to leave its other clients connected.
    const uint8_t shared = 1;
    m_stream->sendDirect(&shared, 1);
    if (const int result = loadServerInfo(); result != 0)
        return failConnection(result, RfbBuffer::c_stateServerError);
    // A frame with a zero side skips the resize and does not fail the handshake.
    if (m_fbWidth != 0 && m_fbHeight != 0 && !m_buffer->resize(m_fbWidth, m_fbHeight))
        return failConnection(1, RfbBuffer::c_stateServerError);
    // Must come after loadServerInfo, which may lower the bytes per pixel. Decoders are made later
    // still, so they take the same size as the format announced here.
    sendPixelFormat();
    sendEncodings();
    if (m_stream->hasError())
        return failConnection(1, RfbBuffer::c_stateServerError);
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbProto::openRfbConnection Done (error=%d)", 0);
    return 0;
}

// Only the first 8 bytes of the password count, and a shorter one is padded with zero bytes: "abc"
// gives a key of those three bytes and five zeros. The two 8-byte halves of the challenge are
// encrypted independently with the same key.
void RfbProto::vncResponse(const GfString& password, const uint8_t challenge[16], uint8_t response[16])
{
    uint8_t key[8] = {};
    std::memcpy(key, password.data(), std::min<size_t>(password.size(), 8));
    DesSchedule schedule;
    desSetKey(schedule, key, c_DesEncrypt);
    desCryptBlock(schedule, challenge, response);
    desCryptBlock(schedule, challenge + 8, response + 8);
    std::memset(key, 0, sizeof key);
    std::memset(&schedule, 0, sizeof schedule);
}

int RfbProto::authenticateVnc()
{
    uint8_t challenge[16];
    m_stream->readBytes(challenge, 16);
    uint8_t response[16];
    {
        // Held for the computation only, so that setPassword does not have to wait for the
        // network.
        std::lock_guard<std::mutex> lock(m_passwordLock);
        vncResponse(m_password, challenge, response);
    }
    m_stream->sendDirect(response, 16);
    uint8_t word[4];
    const uint32_t result = rfbWire::get32(m_stream->readBytes(word, 4));
    if (m_stream->hasError())
        return 1;
    switch (result) {
    case 0:
        return 0;
    case 1:
        // Only this answer counts towards the limit in openRfbConnection; a lost stream, answer 2
        // or an unknown answer fails the attempt without raising it.
        ++m_authFailures;
        Logger::Instance()->Log(
            LogCat::Desktop, LogLevel::Diag, "RfbProto Vnc Failed - num failures = [%d]", m_authFailures.load());
        return 1;
    case 2:
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbProto Vnc Too Many");
        return 1;
    default:
        return 1;
    }
}

// Reads the fixed 24 bytes of ServerInit, then the desktop name. The server's own pixel layout is
// merely stored; of these fields only the depth affects the format requested later. The size is
// checked last, before openRfbConnection passes it to the buffer.
int RfbProto::loadServerInfo()
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbProto loadServerInfo");
    uint8_t info[24];
    m_stream->readBytes(info, 24);
    m_fbWidth = rfbWire::get16(info);
    m_fbHeight = rfbWire::get16(info + 2);
    m_bitsPerPixel = info[4];
    m_depth = info[5];
    m_bigEndian = info[6];
    m_trueColour = info[7];
    m_redMax = rfbWire::get16(info + 8);
    m_greenMax = rfbWire::get16(info + 10);
    m_blueMax = rfbWire::get16(info + 12);
    m_redShift = info[14];
    m_greenShift = info[15];
    m_blueShift = info[16];
    const uint32_t nameLength = rfbWire::get32(info + 20);
    // Up to 127 bytes fit the local array. A longer name is still read off the stream, because its
    // bytes would otherwise be taken for the next server message, and the stored name becomes
    // empty.
    if (nameLength <= 127) {
        char name[128];
        m_stream->readBytes(reinterpret_cast<uint8_t*>(name), int(nameLength));
        m_serverName.assign(name, nameLength);
    } else {
        skip(nameLength);
        m_serverName.clear();
    }
    // Only ever narrows: a server of depth 16 or less gains nothing from 4-byte pixels, while a
    // deeper one leaves a configured 2 alone. The value stays at 2 for later connections until
    // setBytesPerPixel is called.
    if (m_depth <= 16)
        m_bytesPerPixel = 2;
    if (m_stream->hasError())
        return 1;
    // Both limits are inclusive: 8192 x 4096 is exactly c_maxPixels and passes, 8192 x 4097 does
    // not. 16384 x 16384 satisfies the side limit but fails on the total.
    if (m_fbWidth > c_maxSide || m_fbHeight > c_maxSide || int64_t(m_fbWidth) * m_fbHeight > c_maxPixels) {
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Error, "RfbProto loadServerInfo frame %dx%d too large",
            m_fbWidth.load(), m_fbHeight.load());
        return 1;
    }
    return 0;
}

// The layout must match RfbDecoder::pixelAt. With the big-endian flag and red at shift 16, a
// 4-byte pixel arrives as padding, red, green, blue, which is why bytes 1 to 3 are read there. In
// the 2-byte form, pure red is 0xF800 and arrives as F8 00, which pixel16 turns into 0x00F80000.
void RfbProto::sendPixelFormat()
{
    const bool wide = m_bytesPerPixel == 4;
    uint8_t message[20] = {};
    message[0] = 0;
    uint8_t* format = message + 4;
    format[0] = wide ? 32 : 16;
    format[1] = wide ? 24 : 16;
    // These two are the big-endian flag and the true-colour flag; with true colour, pixels carry
    // the colour itself and no colour map is needed.
    format[2] = 1;
    format[3] = 1;
    rfbWire::put16(format + 4, wide ? 255 : 31);
    rfbWire::put16(format + 6, wide ? 255 : 63);
    rfbWire::put16(format + 8, wide ? 255 : 31);
    format[10] = wide ? 16 : 11;
    format[11] = wide ? 8 : 5;
    format[12] = 0;
    m_stream->sendDirect(message, sizeof message);
}

void RfbProto::sendEncodings()
{
    // The order states preference, best first: CopyRect, then ZRLE if compression is on, then
    // Hextile, CoRRE, RRE and Raw. An encoding added here also needs a case in decoder(), since
    // parseUpdate ends on one it cannot map.
    static const int32_t c_withZrle[] = { 1, 16, 5, 4, 2, 0 };
    static const int32_t c_without[] = { 1, 5, 4, 2, 0 };
    const int32_t* list = m_compress ? c_withZrle : c_without;
    const int count = m_compress ? 6 : 5;
    uint8_t message[4 + 6 * 4] = {};
    message[0] = 2;
    rfbWire::put16(message + 2, uint16_t(count));
    for (int i = 0; i < count; ++i)
        rfbWire::put32(message + 4 + 4 * i, uint32_t(list[i]));
    // Sends only the used part of the array: 28 bytes with ZRLE, 24 without.
    m_stream->sendDirect(message, unsigned(4 + 4 * count));
}

// Discards in pieces of at most 64 bytes, so 150 bytes take reads of 64, 64 and 22. Stopping on a
// stream error matters because the length comes from the server and can be close to 4 GiB.
void RfbProto::skip(uint32_t bytes)
{
    uint8_t scrap[64];
    while (bytes > 0 && !m_stream->hasError()) {
        const int piece = int(std::min<uint32_t>(bytes, sizeof scrap));
        m_stream->readBytes(scrap, piece);
        bytes -= uint32_t(piece);
    }
}

int RfbProto::parseRfbMessage(const uint8_t* type)
{
    uint8_t header[8];
    switch (*type) {
    case 0:
        return parseUpdate();
    // Colour map entries: a padding byte, the first index and the count, then 6 bytes per entry.
    // They are discarded because the client asks for true colour.
    case 1:
        m_stream->readBytes(header, 5);
        skip(uint32_t(rfbWire::get16(header + 3)) * 6);
        return m_stream->hasError() ? 1 : 0;
    // The bell has no body, so nothing is left to read.
    case 2:
        return 0;
    // Clipboard text: 3 padding bytes and a 32-bit length, then the text, which is discarded.
    case 3:
        m_stream->readBytes(header, 7);
        skip(rfbWire::get32(header + 3));
        return m_stream->hasError() ? 1 : 0;
    // The length of an unknown message cannot be known, so there is no way to find the next one.
    default:
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbProto::parseRfbMessage Error=%d", int(*type));
        return 1;
    }
}

RfbDecoder* RfbProto::decoder(int encoding)
{
    int slot;
    switch (encoding) {
    case c_encodingRaw:
        slot = 0;
        break;
    case c_encodingCopyRect:
        slot = 1;
        break;
    case c_encodingRre:
        slot = 2;
        break;
    case c_encodingCorre:
        slot = 3;
        break;
    case c_encodingHextile:
        slot = 4;
        break;
    case c_encodingZrle:
        slot = 5;
        break;
    default:
        // The caller must give up on null: without a decoder, the size of the rectangle's data is
        // unknown.
        return nullptr;
    }
    auto& d = m_decoders[slot];
    if (!d) {
        switch (slot) {
        case 0:
            d = std::make_unique<DecodeRaw>(m_buffer, m_bytesPerPixel, m_stream);
            break;
        case 1:
            d = std::make_unique<DecodeCopy>(m_buffer, m_bytesPerPixel, m_stream);
            break;
        case 2:
            d = std::make_unique<DecodeRre>(m_buffer, m_bytesPerPixel, m_stream);
            break;
        case 3:
            d = std::make_unique<DecodeCorre>(m_buffer, m_bytesPerPixel, m_stream);
            break;
        case 4:
            d = std::make_unique<DecodeHextile>(m_buffer, m_bytesPerPixel, m_stream);
            break;
        default:
            d = std::make_unique<DecodeZrle>(m_buffer, m_bytesPerPixel, m_stream);
            break;
        }
    }
    return d.get();
}

// Rectangles are decoded in wire order, each header followed directly by its data. Every way out
// calls updateView, also when a later rectangle fails after earlier ones were written. The sums
// below cannot overflow, as 16-bit fields add up to at most 131070.
int RfbProto::parseUpdate()
{
    uint8_t header[12];
    m_stream->readBytes(header, 3);
    const int count = rfbWire::get16(header + 1);
    for (int i = 0; i < count; ++i) {
        m_stream->readBytes(header, 12);
        if (m_stream->hasError())
            break;
        const int x = rfbWire::get16(header);
        const int y = rfbWire::get16(header + 2);
        const int w = rfbWire::get16(header + 4);
        const int h = rfbWire::get16(header + 6);
        const auto encoding = static_cast<int32_t>(rfbWire::get32(header + 8));
        RfbDecoder* d = decoder(encoding);
        if (d == nullptr) {
            Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbProto::parseUpdate ERROR encode=%d", encoding);
            m_buffer->updateView();
            return 1;
        }
        // A rectangle reaching out of the frame fails before its data is read,
        // so that no decoder sizes a buffer by it.
        if (x + w > m_buffer->width() || y + h > m_buffer->height()) {
            Logger::Instance()->Log(LogCat::Desktop, LogLevel::Error,
                "RfbProto::parseUpdate ERROR rectangle %d,%d,%d,%d outside the frame", x, y, w, h);
            m_buffer->updateView();
            return 1;
        }
        if (const int result = d->Decode(x, y, w, h); result != 0) {
            m_buffer->updateView();
            return result;
        }
    }
    m_buffer->updateView();
    return m_stream->hasError() ? 1 : 0;
}

// The zero second byte asks for the whole picture whether or not it changed. The position stays
// 0,0, so the area is the full frame.
void RfbProto::requestFullUpdate()
{
    uint8_t message[10] = { 3, 0 };
    rfbWire::put16(message + 6, uint16_t(m_fbWidth));
    rfbWire::put16(message + 8, uint16_t(m_fbHeight));
    m_stream->queueSend(message, sizeof message);
}

void RfbProto::requestIncrementalUpdate()
{
    uint8_t message[10] = { 3, 1 };
    rfbWire::put16(message + 6, uint16_t(m_fbWidth));
    rfbWire::put16(message + 8, uint16_t(m_fbHeight));
    // Marked first: a poll that sees the request go out must also see it marked.
    m_updateRequested = true;
    m_stream->queueSend(message, sizeof message);
}

// An incremental request already sent by a direct call to requestIncrementalUpdate takes the place
// of the one due here. The mark is cleared on each call, so it saves one request at most and the
// next call sends again.
void RfbProto::requestUpdate(bool full)
{
    if (full)
        requestFullUpdate();
    else if (!m_updateRequested)
        requestIncrementalUpdate();
    m_updateRequested = false;
}

void RfbProto::sendPointerEvent(uint8_t buttonMask, uint16_t x, uint16_t y)
{
    uint8_t message[6] = { 5, buttonMask };
    rfbWire::put16(message + 2, x);
    rfbWire::put16(message + 4, y);
    m_stream->queueSend(message, sizeof message);
}

// Bytes 2 and 3 are padding and stay zero; the keysym starts at byte 4.
void RfbProto::sendKeyEvent(bool down, uint32_t keysym)
{
    uint8_t message[8] = { 4, uint8_t(down ? 1 : 0) };
    rfbWire::put32(message + 4, keysym);
    m_stream->queueSend(message, sizeof message);
}
