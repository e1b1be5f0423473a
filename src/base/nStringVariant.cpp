#include "base/nStringVariant.h"

#include "base/Logger.h"

#include <cstring>
#include <utility>

void nStringVariant::release()
{
    if (ownsBuffer())
        delete[] data;
    data = nullptr;
    length = 0;
}

void nStringVariant::copyFrom(const nStringVariant& other)
{
    owns = other.owns;
    type = other.type;
    if (!other.ownsBuffer() || !other.data) {
        length = other.length;
        data = other.data;
        return;
    }
    std::size_t size = other.length & 0xFFFF;
    char* copy = new char[size + 1];
    std::memcpy(copy, other.data, size);
    copy[size] = '\0';
    length = static_cast<uint32_t>(size);
    data = copy;
}

nStringVariant::nStringVariant(const nStringVariant& other)
    : owns(other.owns)
{
    copyFrom(other);
}

nStringVariant& nStringVariant::operator=(const nStringVariant& other)
{
    if (this != &other) {
        release();
        copyFrom(other);
    }
    return *this;
}

nStringVariant::nStringVariant(nStringVariant&& other) noexcept
    : owns(other.owns)
    , type(other.type)
    , length(other.length)
    , data(std::exchange(other.data, nullptr))
{
    other.length = 0;
}

nStringVariant& nStringVariant::operator=(nStringVariant&& other) noexcept
{
    if (this != &other) {
        release();
        owns = other.owns;
        type = other.type;
        length = std::exchange(other.length, 0);
        data = std::exchange(other.data, nullptr);
    }
    return *this;
}

nStringVariant& nStringVariant::operator=(const char* text)
{
    return assign(text, text ? std::strlen(text) : 0);
}

nStringVariant& nStringVariant::assign(const char* text, std::size_t size)
{
    if (!text) {
        release();
        return *this;
    }
    if (size > c_maxLength) {
        Logger::Instance()->Log(
            LogCat::Misc, LogLevel::Warn, "nStringVariant::assign text of %zu bytes cut to %zu", size, c_maxLength);
        size = c_maxLength;
    }
    // Copied before the old buffer goes: the text may lie inside it.
    char* copy = new char[size + 1];
    std::memcpy(copy, text, size);
    // Not needed by readers, but keeps a stray "%s" from running off the end.
    copy[size] = '\0';
    release();
    owns = 1;
    type = 1;
    length = static_cast<uint32_t>(size);
    data = copy;
    return *this;
}
