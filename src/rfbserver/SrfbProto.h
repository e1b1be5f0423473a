// The server side of RFB 3.3 for one web-control client: the handshake
// (version, VNC authentication, initialisation), the client messages, and the
// choice of encoder for each update. The handshake and the messages run on
// the connection's receive thread; sendUpdate on its copier thread.
#pragma once

#include "rfbserver/EncodeHextile.h"
#include "rfbserver/EncodeRaw.h"
#include "rfbserver/EncodeZrle.h"
#include "rfbserver/SrfbConnection.h"
#include "rfbserver/SrfbProtoHost.h"
#include "rfbserver/VNCServerKeyboardHandler.h"
#include "rfbserver/rfbColorMode.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class SrfbProto {
public:
    SrfbProto(SrfbConnection* connection, SrfbPixelSource* copier, SrfbProtoHost* host);
    virtual ~SrfbProto();
    // The connection, when it is made after the protocol (it needs the protocol).
    void setConnection(SrfbConnection* connection) { m_connection = connection; }

    // The handshake; 0 on success. The copier is started whatever the outcome.
    int Connect();
    // One client message whose type byte was read; 0, or 1 for an unknown type.
    int parseSrfbMessage(const uint8_t* type);
    // Encodes one rectangle of the copier's buffer with the chosen encoder.
    void sendUpdate(const GfRect& rect);

    // Set by an update request, cleared by the copier.
    bool updateRequested() const { return m_updateRequested.load(); }
    void clearUpdateRequested() { m_updateRequested.store(false); }

    rfbColorMode colorMode() const;

private:
    void sendVersion();
    int checkVersion();
    int authenticate();
    int getShare();
    void sendInit();
    int parseFormat();
    int parseEncode();
    int parseUpdateRequest();
    int parseKey();
    int parsePointer();
    int parseCutText();
    void setColorMode(const rfbColorMode& mode);

    SrfbConnection* m_connection;
    SrfbPixelSource* m_copier;
    SrfbProtoHost* m_host;
    std::unique_ptr<EncodeRaw> m_raw;
    std::unique_ptr<EncodeHextile> m_hextile;
    std::unique_ptr<EncodeZrle> m_zrle;
    int m_width = 0;
    int m_height = 0;
    GfString m_name;
    GfString m_password;
    uint8_t m_challenge[16] = {};
    mutable std::mutex m_modeLock; // the receive thread sets, the copier reads
    rfbColorMode m_mode;
    uint32_t m_encodingCount = 0;
    uint8_t m_encodings[10] = {};
    uint8_t m_lastButtons = 0;
    uint32_t m_lastX = 0;
    uint32_t m_lastY = 0;
    std::atomic<bool> m_useHextile { false };
    std::atomic<bool> m_useZrle { false };
    std::atomic<bool> m_updateRequested { false };
    bool m_pointerPressed = false;
    VNCServerKeyboardHandler m_keyboard;
};
