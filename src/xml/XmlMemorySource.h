#pragma once

#include "xml/XmlByteSource.h"

#include <cstddef>
#include <string_view>

// Reads a document straight from memory the caller keeps alive.
class XmlMemorySource final : public XmlByteSource {
public:
    explicit XmlMemorySource(std::string_view bytes)
        : m_bytes(bytes)
    {
    }
    int readBlock(char* buffer, int length) override;

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};
