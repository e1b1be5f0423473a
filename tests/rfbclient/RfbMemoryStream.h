// Recorded server bytes in place of the transport: reads past the end yield
// zeros and put the stream into error, as a broken connection does; what the
// client sends is kept for the test to look at.
#pragma once

#include "rfbclient/RfbStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

class RfbMemoryStream : public RfbStream {
public:
    explicit RfbMemoryStream(std::vector<uint8_t> input = {})
        : m_input(std::move(input))
    {
    }

    void setInput(std::vector<uint8_t> input)
    {
        m_input = std::move(input);
        m_pos = 0;
        m_error = false;
    }
    uint8_t* readBytes(uint8_t* out, int n) override
    {
        readCounted(out, n);
        return out;
    }
    int readCounted(uint8_t* out, int n) override
    {
        const size_t take = std::min(size_t(n), m_input.size() - m_pos);
        if (take > 0)
            std::memcpy(out, m_input.data() + m_pos, take);
        m_pos += take;
        if (take < size_t(n)) {
            std::memset(out + take, 0, size_t(n) - take);
            m_error = true;
        }
        return int(take);
    }
    void sendDirect(const void* data, unsigned len) override { keep(data, len, m_direct); }
    void queueSend(const void* data, unsigned len) override { keep(data, len, m_queued); }
    bool hasError() const override { return m_error; }

    size_t left() const { return m_input.size() - m_pos; }
    const std::vector<uint8_t>& direct() const { return m_direct; }
    const std::vector<uint8_t>& queued() const { return m_queued; }

private:
    void keep(const void* data, unsigned len, std::vector<uint8_t>& to)
    {
        if (m_error)
            return;
        const auto* p = static_cast<const uint8_t*>(data);
        to.insert(to.end(), p, p + len);
    }

    std::vector<uint8_t> m_input;
    size_t m_pos = 0;
    bool m_error = false;
    std::vector<uint8_t> m_direct;
    std::vector<uint8_t> m_queued;
};
