#include "xml/XmlMemorySource.h"

#include <algorithm>
#include <cstring>

int XmlMemorySource::readBlock(char* buffer, int length)
{
    if (length <= 0)
        return 0;
    std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(length), m_bytes.size() - m_pos);
    std::memcpy(buffer, m_bytes.data() + m_pos, count);
    m_pos += count;
    return static_cast<int>(count);
}
