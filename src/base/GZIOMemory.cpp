/*
 * Serves reads and writes from one private copy of the caller's bytes. The constructor sets the
 * size only after the copy is made, so a size of 0 marks a device without data and the other
 * methods then refuse through their range checks. Reads and writes share one position and stop at
 * remaining().
 */
#include "base/GZIOMemory.h"

#include "base/Logger.h"

#include <algorithm>
#include <cstring>
#include <new>

GZIOMemory::GZIOMemory(const void* bytes, int count)
    : GZIODevice("memBuffer")
{
    // A count of 0 logs this line and the one below, since no buffer is allocated for it.
    if (count == 0)
        Logger::Instance()->Log(
            LogCat::Memory, LogLevel::Error, "GZIOMemory::GZIOMemory(%p,%d): buffer size is 0", bytes, count);
    if (count > 0 && bytes)
        m_data.reset(new (std::nothrow) char[size_t(count)]);
    if (!m_data) {
        Logger::Instance()->Log(
            LogCat::Memory, LogLevel::Error, "GZIOMemory::GZIOMemory(%p,%d): failed to alloc buffer", bytes, count);
        return;
    }
    std::memcpy(m_data.get(), bytes, size_t(count));
    m_size = count;
}

GZIOMemory::~GZIOMemory() = default;

bool GZIOMemory::open(int)
{
    return m_data && m_size > 0;
}

bool GZIOMemory::at(int position)
{
    // The end itself is refused: with 10 bytes, 9 is the last position accepted, and position 10
    // is reached only by reading or writing.
    if (position < 0 || position >= m_size)
        return false;
    m_pos = position;
    return true;
}

int GZIOMemory::readBlock(char* buffer, int length)
{
    if (!buffer || length <= 0)
        return 0;
    std::memset(buffer, 0, size_t(length));
    int n = std::min(length, remaining());
    if (n <= 0)
        return 0;
    std::memcpy(buffer, m_data.get() + m_pos, size_t(n));
    m_pos += n;
    return n;
}

int GZIOMemory::writeBlock(const char* buffer, int length)
{
    if (!buffer || length <= 0)
        return 0;
    int n = std::min(length, remaining());
    if (n <= 0)
        return 0;
    std::memcpy(m_data.get() + m_pos, buffer, size_t(n));
    m_pos += n;
    return n;
}

int GZIOMemory::readLine(char* buffer, int length)
{
    if (!buffer || length <= 0)
        return 0;
    std::memset(buffer, 0, size_t(length));
    // One byte stays zero as the terminator: a length of 5 over "abcdef" yields "abcd", and the
    // next call starts at "e".
    int limit = std::min(length - 1, remaining());
    int n = 0;
    while (n < limit) {
        char c = m_data[size_t(m_pos + n)];
        buffer[n++] = c;
        if (c == '\n')
            break;
    }
    m_pos += n;
    return n;
}

int GZIOMemory::getch()
{
    if (remaining() <= 0)
        return -1;
    // The cast keeps bytes from 0x80 up positive, so that 0xFF comes back as 255 and not as the -1
    // of the end.
    return static_cast<unsigned char>(m_data[size_t(m_pos++)]);
}

int GZIOMemory::putch(int c)
{
    if (remaining() <= 0)
        return -1;
    m_data[size_t(m_pos++)] = char(c);
    return c;
}

int GZIOMemory::ungetch(int c)
{
    if (m_size <= 0)
        return -1;
    // From the end this steps onto the last byte, so the store below stays inside the copy.
    if (m_pos > 0)
        --m_pos;
    m_data[size_t(m_pos)] = char(c);
    return c;
}
