// Requests to the system-call helper process, and its acknowledgement.
//
// Every message travels as an 8-byte header {type u32, total length u32,
// header included} followed by its payload, integers in host byte order
// (little-endian on the panel), packed, at most 1024 bytes in all. Texts carry
// no terminator: a text that ends the payload runs to the total length.
//
// Each request type knows its length, how to encode itself, how to decode
// itself from received bytes (the helper's side) and how to perform its
// action in this process when no helper is installed (execNative). Arguments
// that end up in a shell line are quoted before they are encoded (see
// kvShellQuote.h), so the line the helper builds from them stays safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace SystemCallProxyType {
enum : uint32_t {
    Ack = 0,
    IfUp = 1,
    IfDown = 2,
    IfRestart = 3,
    WirelessRestartLink = 4,
    Loadkeys = 5,
    Radio = 6,
    Miniunzip = 7,
    Roaming = 8,
    GenericAsync = 9,
    GenericSync = 10,
    GenericNoShellSync = 11,
};
}

class SystemCallProxyMessage {
public:
    static constexpr uint32_t c_headerLength = 8;
    static constexpr uint32_t c_maxLength = 1024;

    virtual ~SystemCallProxyMessage() = default;

    // Total encoded length, header included.
    virtual uint32_t getLength() const { return c_headerLength; }
    // The action performed in this process; its result.
    virtual int execNative() = 0;
    // Writes the message (getLength() bytes) to buffer; returns the count.
    virtual uint32_t encode(uint8_t* buffer) const;

    uint32_t type() const { return m_type; }
    bool wantsAck() const { return m_wantsAck; }
    bool hasFd() const { return m_hasFd; }
    int fd() const { return m_fd; }

    static void putU32(uint8_t* at, uint32_t value);
    static uint32_t getU32(const uint8_t* at);

protected:
    // Encoding side.
    SystemCallProxyMessage(uint32_t type, bool wantsAck)
        : m_type(type)
        , m_wantsAck(wantsAck)
    {
    }
    // Decoding side: totalLength as received, payload the bytes after the header.
    SystemCallProxyMessage(uint32_t type, bool wantsAck, uint32_t totalLength, const uint8_t* payload)
        : m_type(type)
        , m_length(totalLength)
        , m_data(payload)
        , m_wantsAck(wantsAck)
    {
    }

    uint32_t payloadLength() const { return m_length > c_headerLength ? m_length - c_headerLength : 0; }
    void setFd(int fd)
    {
        m_fd = fd;
        m_hasFd = fd > 0;
    }

    uint32_t m_type;
    uint32_t m_length = 0;
    const uint8_t* m_data = nullptr; // not owned; decoding side only
    bool m_wantsAck;
    bool m_hasFd = false;
    int m_fd = -1;
};

// A request whose whole payload is one text: an interface name, a keymap or
// archive argument, a command line.
class SystemCallProxyTextMessage : public SystemCallProxyMessage {
public:
    uint32_t getLength() const override { return c_headerLength + static_cast<uint32_t>(m_text.size()); }
    uint32_t encode(uint8_t* buffer) const override;
    const std::string& text() const { return m_text; }

protected:
    SystemCallProxyTextMessage(uint32_t type, bool wantsAck, std::string text)
        : SystemCallProxyMessage(type, wantsAck)
        , m_text(std::move(text))
    {
    }
    SystemCallProxyTextMessage(uint32_t type, bool wantsAck, uint32_t totalLength, const uint8_t* payload);

    std::string m_text;
};

// A text request of one type: the classes of the family differ only in how
// they prepare the text and what their native execution runs.
template <uint32_t Type, bool WantsAck> class SystemCallProxyTextRequest : public SystemCallProxyTextMessage {
public:
    SystemCallProxyTextRequest(uint32_t totalLength, const uint8_t* payload)
        : SystemCallProxyTextMessage(Type, WantsAck, totalLength, payload)
    {
    }

protected:
    explicit SystemCallProxyTextRequest(std::string text)
        : SystemCallProxyTextMessage(Type, WantsAck, std::move(text))
    {
    }
};
