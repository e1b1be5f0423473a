// The client side of RFB 3.3 for one remote-desktop connection: the
// handshake with VNC authentication, the pixel format and encodings the panel
// asks for, the server messages (decoded into the frame buffer) and the
// client messages for update requests, keys and pointer. Every multi-byte
// number on the wire is big-endian.
//
// It owns no socket: it reads and sends through an RfbStream, the transport
// of its frame buffer in the program, recorded bytes in tests.
#pragma once

#include "base/GfString.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class RfbBuffer;
class RfbDecoder;
class RfbStream;

class RfbProto {
public:
    enum : int { c_authFailed = 0, c_authNone = 1, c_authVnc = 2 };
    enum : int {
        c_encodingRaw = 0,
        c_encodingCopyRect = 1,
        c_encodingRre = 2,
        c_encodingCorre = 4,
        c_encodingHextile = 5,
        c_encodingZrle = 16
    };
    // The largest frame the client takes from a server: a side of 16384
    // pixels and 32 Mi pixels in all (8K UHD fits), 128 MiB of image.
    static constexpr int c_maxSide = 16384;
    static constexpr int64_t c_maxPixels = int64_t(1) << 25;

    explicit RfbProto(RfbBuffer* owner);
    ~RfbProto();
    RfbProto(const RfbProto&) = delete;
    RfbProto& operator=(const RfbProto&) = delete;

    void setStream(RfbStream* stream) { m_stream = stream; }
    RfbStream* stream() const { return m_stream; }

    // Also clears the count of authentication failures.
    void setPassword(const GfString& password);
    void setBytesPerPixel(int bytes) { m_bytesPerPixel = bytes > 2 ? 4 : 2; }
    void setCompress(bool compress) { m_compress = compress; }

    // The handshake on a freshly connected socket; 0 on success.
    int openRfbConnection();
    // One server message whose type byte was read already; 0 to go on.
    int parseRfbMessage(const uint8_t* type);

    void requestFullUpdate();
    void requestIncrementalUpdate();
    void requestUpdate(bool full);
    void sendPointerEvent(uint8_t buttonMask, uint16_t x, uint16_t y);
    void sendKeyEvent(bool down, uint32_t keysym);

    int bytesPerPixel() const { return m_bytesPerPixel; }
    bool compress() const { return m_compress; }
    int authFailures() const { return m_authFailures; }
    const GfString& serverName() const { return m_serverName; }

    // The DES answer of VNC authentication to a 16-byte challenge.
    static void vncResponse(const GfString& password, const uint8_t challenge[16], uint8_t response[16]);

private:
    int failConnection(int result, int state);
    int authenticateVnc();
    int loadServerInfo();
    void sendPixelFormat();
    void sendEncodings();
    int parseUpdate();
    RfbDecoder* decoder(int encoding);
    void deleteDecoders();
    void skip(uint32_t bytes);

    RfbBuffer* m_buffer;
    RfbStream* m_stream = nullptr;
    // The manager sets these at a logon while a connection may be in its
    // handshake on the transmit thread.
    std::atomic<int> m_bytesPerPixel { 2 };
    std::atomic<bool> m_compress { false };
    std::mutex m_passwordLock;
    GfString m_password;
    std::atomic<bool> m_updateRequested { false };
    std::atomic<int> m_authFailures { 0 };
    std::atomic<int> m_fbWidth { 0 };
    std::atomic<int> m_fbHeight { 0 };
    int m_bitsPerPixel = 0;
    int m_depth = 0;
    int m_bigEndian = 0;
    int m_trueColour = 0;
    int m_redMax = 0;
    int m_greenMax = 0;
    int m_blueMax = 0;
    int m_redShift = 0;
    int m_greenShift = 0;
    int m_blueShift = 0;
    GfString m_serverName;
    // Raw, CopyRect, RRE, CoRRE, Hextile, ZRLE; made on first use.
    std::unique_ptr<RfbDecoder> m_decoders[6];
};
