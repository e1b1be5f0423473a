#include "base/nVariant.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Truncation toward zero that stays defined for values out of range: the
// master may send any float, and the panel's processor saturates the same way.
template <typename I> I truncateSaturated(double f)
{
    using Limits = std::numeric_limits<I>;
    if (std::isnan(f))
        return 0;
    const double bound = std::ldexp(1.0, Limits::digits); // one above the largest value
    if (f >= bound)
        return Limits::max();
    if (Limits::is_signed ? f < -bound : f <= -1.0)
        return Limits::min();
    return static_cast<I>(f);
}

} // namespace

bool nVariant::integerValue(int64_t& out) const
{
    switch (m_type) {
    case eVariantUByte:
        out = load<uint8_t>();
        return true;
    case eVariantSByte:
        out = load<int8_t>();
        return true;
    case eVariantUInt:
        out = load<uint16_t>();
        return true;
    case eVariantSInt:
        out = load<int16_t>();
        return true;
    case eVariantULong:
        out = load<uint32_t>();
        return true;
    case eVariantSLong:
        out = load<int32_t>();
        return true;
    default:
        return false;
    }
}

template <typename I> I nVariant::toInteger() const
{
    int64_t v;
    if (integerValue(v))
        return static_cast<I>(v);
    if (m_type == eVariantFloat)
        return truncateSaturated<I>(load<float>());
    if (m_type == eVariantDouble)
        return truncateSaturated<I>(load<double>());
    return 0;
}

int32_t nVariant::toInt() const
{
    return toInteger<int32_t>();
}

uint32_t nVariant::toUInt() const
{
    return toInteger<uint32_t>();
}

int64_t nVariant::toInt64() const
{
    return toInteger<int64_t>();
}

float nVariant::toFloat() const
{
    int64_t v;
    if (integerValue(v))
        return static_cast<float>(v);
    if (m_type == eVariantFloat)
        return load<float>();
    if (m_type == eVariantDouble)
        return static_cast<float>(load<double>());
    return 0.0f;
}

template <typename Compare> bool nVariant::compare(const nVariant& other, Compare holds) const
{
    int64_t v;
    if (integerValue(v))
        return holds(v, other.toInt64());
    if (m_type == eVariantFloat)
        return holds(load<float>(), other.toFloat());
    if (m_type == eVariantDouble)
        return holds(load<double>(), static_cast<double>(other.toFloat()));
    return false;
}

bool nVariant::operator==(const nVariant& other) const
{
    return compare(other, [](auto a, auto b) { return a == b; });
}

bool nVariant::isGreaterOrEqual(const nVariant& other) const
{
    return compare(other, [](auto a, auto b) { return a >= b; });
}

void nVariant::storeInteger(uint64_t bits)
{
    switch (m_type) {
    case eVariantUByte:
    case eVariantSByte:
        store(m_type, static_cast<uint8_t>(bits));
        break;
    case eVariantUInt:
    case eVariantSInt:
        store(m_type, static_cast<uint16_t>(bits));
        break;
    case eVariantULong:
    case eVariantSLong:
        store(m_type, static_cast<uint32_t>(bits));
        break;
    default:
        break;
    }
}

void nVariant::storeFloat(float v)
{
    if (m_type == eVariantFloat)
        store(m_type, v);
    else if (m_type == eVariantDouble)
        store(m_type, static_cast<double>(v));
}

void nVariant::assign(const nVariant& other)
{
    if (m_type == eVariantFloat || m_type == eVariantDouble)
        storeFloat(other.toFloat());
    else
        storeInteger(static_cast<uint64_t>(other.toInt64()));
}

nVariant nVariant::assignInt(int32_t v)
{
    return assignInt64(v);
}

nVariant nVariant::assignUInt(uint32_t v)
{
    return assignInt64(v);
}

nVariant nVariant::assignInt64(int64_t v)
{
    if (m_type == eVariantFloat || m_type == eVariantDouble)
        storeFloat(static_cast<float>(v));
    else
        storeInteger(static_cast<uint64_t>(v));
    return *this;
}

char* nVariant::toString(char* buffer) const
{
    const char* name = nullptr;
    switch (m_type) {
    case eVariantUByte:
        name = "UByte";
        break;
    case eVariantSByte:
        name = "SByte";
        break;
    case eVariantUInt:
        name = "UInt";
        break;
    case eVariantSInt:
        name = "SInt";
        break;
    case eVariantULong:
        name = "ULong";
        break;
    case eVariantSLong:
        name = "SLong";
        break;
    case eVariantFloat:
        name = "Float";
        break;
    case eVariantDouble:
        name = "Double";
        break;
    default:
        return buffer;
    }
    if (m_type == eVariantFloat || m_type == eVariantDouble)
        std::snprintf(buffer, c_stringSize, "%s=%f", name, static_cast<double>(toFloat()));
    else
        std::snprintf(buffer, c_stringSize, "%s=%d", name, toInt());
    return buffer;
}
