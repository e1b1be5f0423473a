// nVariant: one number with its type code, as levels travel between the
// control link, the dispatchers and the panel elements. The type decides the
// width the value is kept in; every conversion, comparison and assignment goes
// through the integer or single-precision form of the other side, so a Double
// compares and assigns with float precision (there is no double accessor).
// A plain value: copied bytewise, never shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// High nibble: width in bytes; low nibble: 0 unsigned, 1 signed, 0xF floating point.
enum nVariantType : uint32_t {
    eVariantAny = 0x00, // never a level's type
    eVariantUByte = 0x10,
    eVariantSByte = 0x11,
    eVariantUInt = 0x20,
    eVariantSInt = 0x21,
    eVariantULong = 0x40,
    eVariantSLong = 0x41,
    eVariantFloat = 0x4F,
    eVariantDouble = 0x8F,
};

class nVariant {
public:
    // Room toString needs: "Double=", a sign, FLT_MAX printed with "%f", the zero.
    static constexpr std::size_t c_stringSize = 55;

    nVariant() = default; // UByte 0
    explicit nVariant(uint32_t type)
        : m_type(type)
    {
    }

    uint32_t getType() const { return m_type; }
    // The value in its type's width at the start of the 8 bytes, host order;
    // for carrying values from and to the protocol's own level records.
    unsigned char* valueBytes() { return m_value; }
    const unsigned char* valueBytes() const { return m_value; }

    void setUByte(uint8_t v) { store(eVariantUByte, v); }
    void setSByte(int8_t v) { store(eVariantSByte, v); }
    void setUInt(uint16_t v) { store(eVariantUInt, v); }
    void setSInt(int16_t v) { store(eVariantSInt, v); }
    void setULong(uint32_t v) { store(eVariantULong, v); }
    void setSLong(int32_t v) { store(eVariantSLong, v); }
    void setFloat(float v) { store(eVariantFloat, v); }
    void setDouble(double v) { store(eVariantDouble, v); }

    // Integers are extended by their own signedness and cut to the result;
    // floating values are truncated toward zero, saturating at the result's
    // limits (NaN gives 0). Unknown types give 0.
    int32_t toInt() const;
    uint32_t toUInt() const;
    int64_t toInt64() const;
    float toFloat() const;

    // Integer types compare with the other's toInt64, Float and Double with
    // the other's toFloat. Unknown types compare false.
    bool operator==(const nVariant& other) const;
    bool isGreaterOrEqual(const nVariant& other) const;

    // Each keeps this variant's type; unknown types stay unchanged. The value
    // forms return a copy of the result.
    void assign(const nVariant& other);
    nVariant assignInt(int32_t v);
    nVariant assignUInt(uint32_t v);
    nVariant assignInt64(int64_t v);

    // "UByte=%d" ... "SLong=%d", "Float=%f", "Double=%f" into a buffer of at
    // least c_stringSize bytes; an unknown type leaves the buffer untouched.
    char* toString(char* buffer) const;

private:
    bool integerValue(int64_t& out) const;
    template <typename I> I toInteger() const;
    template <typename Compare> bool compare(const nVariant& other, Compare holds) const;
    void storeInteger(uint64_t bits);
    void storeFloat(float v);
    template <typename T> T load() const
    {
        T v;
        std::memcpy(&v, m_value, sizeof(T));
        return v;
    }
    template <typename T> void store(uint32_t type, T v)
    {
        m_type = type;
        std::memset(m_value, 0, sizeof(m_value));
        std::memcpy(m_value, &v, sizeof(T));
    }

    uint32_t m_type = eVariantUByte;
    alignas(8) unsigned char m_value[8] = {};
};

static_assert(sizeof(nVariant) == 16);
