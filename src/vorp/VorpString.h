// A text handed to the protocol library: a view, never a copy, so the text
// must outlive it. Type 1 is 8-bit characters; any other type counts its
// length in 16-bit characters.
#pragma once

#include <cstdint>
#include <cstring>

class VorpString {
public:
    static constexpr uint32_t c_takeStrlen = 0xFFFFFFFF;

    VorpString() = default;
    VorpString(const char* text, uint32_t length, uint32_t type = 1)
        : m_type(type)
        , m_length(!text                   ? 0
                  : length == c_takeStrlen ? uint32_t(std::strlen(text))
                                           : length)
        , m_text(text ? text : "")
    {
    }

    uint32_t type() const { return m_type; }
    uint32_t length() const { return m_length; }
    const char* text() const { return m_text; }
    // Bytes the characters take.
    uint64_t byteLength() const { return m_type == 1 ? m_length : uint64_t(m_length) * 2; }

private:
    uint32_t m_type = 1;
    uint32_t m_length = 0;
    const char* m_text = "";
};
