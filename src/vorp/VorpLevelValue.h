// A typed level value as levels travel on the control link. The type codes
// are those of the level messages; the value sits in its type's width at the
// start of an 8-byte field. The third field is the set of types a level
// accepts (one bit per type code, in the order of the codes below).
#pragma once

#include <cstddef>
#include <cstdint>

class VorpLevelValue {
public:
    enum Type : uint32_t {
        Any = 0x00,
        UInt8 = 0x10,
        Int8 = 0x11,
        UInt16 = 0x20,
        Int16 = 0x21,
        UInt32 = 0x40,
        Int32 = 0x41,
        Float32 = 0x4F,
        Float64 = 0x8F,
    };
    // The codes in type-set bit order.
    static constexpr uint8_t c_typeCodes[8] = { UInt8, Int8, UInt16, Int16, UInt32, Int32, Float32, Float64 };

    VorpLevelValue() = default;
    explicit VorpLevelValue(uint8_t value);

    // Bytes the value of a type takes on the wire; 0 for a code that is no type.
    static int widthOf(uint32_t type);

    void setInt(int value);
    int toInt() const;
    void setFloat(float value);
    void setDouble(double value);
    void assign(const VorpLevelValue& other);

    // The value in its type's width, most significant byte first; returns the
    // bytes written (0 for a code that is no type).
    int writeBigEndian(uint8_t* out) const;
    // Takes type and value from the wire; false, leaving the record, when the
    // type is unknown or its value does not fit the bytes available.
    bool readBigEndian(uint32_t type, const uint8_t* in, size_t available);

    uint32_t getType() const { return m_type; }
    void setType(uint32_t type) { m_type = type; }
    uint32_t getTypeSet() const { return m_typeSet; }
    void setTypeSet(uint32_t set) { m_typeSet = set; }
    const uint8_t* data() const { return m_value; }
    uint8_t* data() { return m_value; }

private:
    uint32_t m_type = UInt8;
    uint8_t m_value[8] = {};
    uint32_t m_typeSet = 1;
};
