// A non-volatile block in memory for tests, with its stored CRC; it counts
// writes and can be told to fail them.
#pragma once

#include "phal/NvInterface.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

class MemoryNvStore : public NvInterface {
public:
    explicit MemoryNvStore(int size = 252)
        : m_block(static_cast<size_t>(size), 0)
    {
        m_crc = calculateCrc(0, m_block.data(), size);
    }
    int setData(const uint8_t* block, int size, uint32_t crc) override
    {
        ++m_writes;
        if (m_fail)
            return -1;
        m_block.assign(block, block + size);
        m_crc = crc;
        return 0;
    }
    int getData(uint8_t* buffer) override
    {
        if (m_readFails)
            return 0;
        std::memcpy(buffer, m_block.data(), m_block.size());
        return static_cast<int>(m_block.size());
    }
    int getSize() override { return static_cast<int>(m_block.size()); }
    uint32_t getDataCrc() override { return m_crc; }
    int verifyNv() override { return ++m_verifies, 0; }

    // The entries up to and including the ending empty one, each NUL shown as '|'.
    std::string entries() const
    {
        std::string out;
        size_t i = 0;
        while (i < m_block.size() && m_block[i]) {
            for (; i < m_block.size() && m_block[i]; ++i)
                out += static_cast<char>(m_block[i]);
            out += '|';
            ++i;
        }
        return out + "|";
    }
    // Fills the block with raw entries ("a=1", "b=2") and a matching CRC.
    void load(const std::vector<std::string>& list)
    {
        std::fill(m_block.begin(), m_block.end(), 0);
        size_t pos = 0;
        for (const std::string& e : list) {
            std::memcpy(m_block.data() + pos, e.data(), e.size());
            pos += e.size() + 1;
        }
        m_crc = calculateCrc(0, m_block.data(), getSize());
    }

    std::vector<uint8_t> m_block;
    uint32_t m_crc = 0;
    int m_writes = 0;
    int m_verifies = 0;
    bool m_fail = false;
    bool m_readFails = false;
};
