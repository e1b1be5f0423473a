#include "vorp/VorpLevelValue.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

template <typename T> T load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> void store(uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Truncates toward zero; values beyond the 32-bit range (and NaN) would be
// undefined to convert, so they saturate (NaN gives 0).
int truncate(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(v);
}

} // namespace

VorpLevelValue::VorpLevelValue(uint8_t value)
{
    m_value[0] = value;
}

int VorpLevelValue::widthOf(uint32_t type)
{
    switch (type) {
    case UInt8:
    case Int8:
        return 1;
    case UInt16:
    case Int16:
        return 2;
    case UInt32:
    case Int32:
    case Float32:
        return 4;
    case Float64:
        return 8;
    default:
        return 0;
    }
}

void VorpLevelValue::setInt(int value)
{
    switch (m_type) {
    case UInt8:
        store(m_value, uint8_t(value));
        break;
    case Int8:
        store(m_value, int8_t(value));
        break;
    case UInt16:
        store(m_value, uint16_t(value));
        break;
    case Int16:
        store(m_value, int16_t(value));
        break;
    case UInt32:
        store(m_value, uint32_t(value));
        break;
    case Int32:
        store(m_value, int32_t(value));
        break;
    case Float32:
        store(m_value, float(value));
        break;
    case Float64:
        store(m_value, double(value));
        break;
    default:
        break;
    }
}

int VorpLevelValue::toInt() const
{
    switch (m_type) {
    case UInt8:
        return load<uint8_t>(m_value);
    case Int8:
        return load<int8_t>(m_value);
    case UInt16:
        return load<uint16_t>(m_value);
    case Int16:
        return load<int16_t>(m_value);
    case UInt32:
        return int(load<uint32_t>(m_value));
    case Int32:
        return load<int32_t>(m_value);
    case Float32:
        return truncate(load<float>(m_value));
    case Float64:
        return truncate(load<double>(m_value));
    default:
        return 0;
    }
}

void VorpLevelValue::setFloat(float value)
{
    m_type = Float32;
    std::memset(m_value, 0, sizeof m_value);
    store(m_value, value);
}

void VorpLevelValue::setDouble(double value)
{
    m_type = Float64;
    store(m_value, value);
}

void VorpLevelValue::assign(const VorpLevelValue& other)
{
    m_type = other.m_type;
    std::memcpy(m_value, other.m_value, size_t(widthOf(m_type)));
}

int VorpLevelValue::writeBigEndian(uint8_t* out) const
{
    // The stored value is in host order; its bytes reversed on a little-endian
    // host give the wire order for integers and IEEE floats alike.
    const int width = widthOf(m_type);
    for (int i = 0; i < width; ++i)
        out[i] = m_value[std::endian::native == std::endian::little ? width - 1 - i : i];
    return width;
}

bool VorpLevelValue::readBigEndian(uint32_t type, const uint8_t* in, size_t available)
{
    const int width = widthOf(type);
    if (width == 0 || size_t(width) > available)
        return false;
    m_type = type;
    std::memset(m_value, 0, sizeof m_value);
    for (int i = 0; i < width; ++i)
        m_value[std::endian::native == std::endian::little ? width - 1 - i : i] = in[i];
    return true;
}
