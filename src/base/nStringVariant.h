// nStringVariant: a string or command text with the control protocol's string
// type and its length, as it travels between the control link, the dispatchers
// and the command parser. It either owns a copy of the bytes or only describes
// a buffer that belongs to someone else (a received protocol message); which
// one is fixed by the constructor's argument and by assignment from a text,
// which always makes an owned copy. There is no terminating zero guaranteed:
// readers go by the low 16 bits of `length`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class nStringVariant {
public:
    // The longest text a value carries (the length field's 16 bits).
    static constexpr std::size_t c_maxLength = 0xFFFF;

    // owns: non-zero for values the program fills itself, 0 for values that
    // describe someone else's buffer (no default: a wrong guess either leaks
    // or frees a buffer that is not ours). Type 1 (8-bit text), empty.
    explicit nStringVariant(uint32_t owns)
        : owns(owns)
    {
    }
    ~nStringVariant() { release(); }

    // An owned buffer is copied, a borrowed one is shared.
    nStringVariant(const nStringVariant& other);
    nStringVariant& operator=(const nStringVariant& other);
    nStringVariant(nStringVariant&& other) noexcept;
    nStringVariant& operator=(nStringVariant&& other) noexcept;

    // Makes an owned copy of the text as type 1; a null text empties the
    // value and leaves its type. Texts longer than c_maxLength are cut there.
    nStringVariant& operator=(const char* text);
    nStringVariant& assign(const char* text, std::size_t size);

    // The bytes as the readers see them.
    std::string_view view() const { return data ? std::string_view(data, length & 0xFFFF) : std::string_view(); }

    uint32_t owns;
    uint32_t type = 1; // the protocol's string type; 1 is 8-bit text
    uint32_t length = 0; // of which the low 16 bits count
    const char* data = nullptr;

private:
    bool ownsBuffer() const { return owns != 0 && (type == 1 || type == 2); }
    void release();
    void copyFrom(const nStringVariant& other);
};
