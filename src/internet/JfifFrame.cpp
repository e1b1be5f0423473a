#include "internet/JfifFrame.h"

#include "base/Logger.h"

#include <algorithm>
#include <cstring>

namespace {

bool isFrameHeader(uint8_t code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

} // namespace

bool JfifFrame::searchStartOfImage(Source& source)
{
    // Bounded, so that a stream of garbage is given up rather than read for
    // ever by one attempt.
    int64_t left = static_cast<int64_t>(m_maxFrame) + 2;
    uint8_t c = 0;
    while (left-- > 0) {
        if (source.failed() || source.read(&c, 1) != 1)
            return false;
        if (c != 0xFF)
            continue;
        do {
            if (source.failed() || source.read(&c, 1) != 1)
                return false;
            --left;
        } while (c == 0xFF && left > 0);
        if (c == 0xD8)
            return true;
        Logger::Instance()->Print("JfifFrame::decode FOUND other marker: 0x%02x\n", c);
    }
    return false;
}

bool JfifFrame::need(std::size_t n)
{
    std::vector<uint8_t>& chunk = *m_chunk;
    if (m_pos + n <= chunk.size())
        return true;
    if (!m_onDemand || m_pos + n > static_cast<std::size_t>(m_maxFrame) || m_source->failed())
        return false;
    const std::size_t held = chunk.size();
    const int missing = static_cast<int>(m_pos + n - held);
    chunk.resize(m_pos + n);
    // Segments come at their size; only the scan goes byte by byte.
    const int got = missing == 1 ? m_source->read(chunk.data() + held, 1)
                                 : m_source->readBytesToBuffer(chunk.data() + held, missing);
    chunk.resize(held + static_cast<std::size_t>(std::max(got, 0)));
    return got == missing;
}

bool JfifFrame::processSegment()
{
    if (!need(4))
        return false;
    const std::vector<uint8_t>& chunk = *m_chunk;
    const std::size_t length = (static_cast<std::size_t>(chunk[m_pos + 2]) << 8) | chunk[m_pos + 3];
    // The length counts its own two bytes.
    if (length < 2 || !need(2 + length))
        return false;
    m_pos += 2 + length;
    return true;
}

bool JfifFrame::processFrameHeader()
{
    const std::size_t start = m_pos;
    if (!processSegment())
        return false;
    // Marker (2), length (2), precision (1), height (2), width (2), count.
    const std::size_t count = start + 9;
    if (count < m_pos) {
        const int components = (*m_chunk)[count];
        if (components > c_maxComponents)
            Logger::Instance()->Log(LogCat::Graphic, LogLevel::Error,
                "JfifFrame::processFrameHeader Invalid number of image components [%d] (max=%d); can't parse Frame "
                "header...",
                components, c_maxComponents);
    }
    return true;
}

bool JfifFrame::processScanData()
{
    std::vector<uint8_t>& chunk = *m_chunk;
    for (;;) {
        // Bytes already held are searched at once; the rest come one by one.
        if (m_pos < chunk.size()) {
            const void* mark = std::memchr(chunk.data() + m_pos, 0xFF, chunk.size() - m_pos);
            if (!mark) {
                m_pos = chunk.size();
                continue;
            }
            m_pos = static_cast<std::size_t>(static_cast<const uint8_t*>(mark) - chunk.data());
        }
        if (!need(1))
            return false;
        if (chunk[m_pos] != 0xFF) {
            ++m_pos;
            continue;
        }
        if (!need(2))
            return false;
        const uint8_t code = chunk[m_pos + 1];
        if (code == 0xD9) {
            m_pos += 2;
            m_complete = true;
            return true;
        }
        if (code == 0xD8) {
            Logger::Instance()->Log(LogCat::Graphic, LogLevel::Error,
                "JfifFrame::processScanData Found 0xFFD8 (Start of Image) marker in middle of frame, RESET AND START "
                "OVER! offset=[%d]",
                static_cast<int>(m_pos));
            // The new picture moves to the front; what follows it is kept.
            chunk.erase(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(m_pos));
            m_pos = 2;
            m_scanReached = false;
            m_restarted = true;
            m_shifted = true;
            return false;
        }
        // Stuffing, restart markers: copied on. A fill byte is looked at
        // again as the start of a marker.
        m_pos += code == 0xFF ? 1 : 2;
    }
}

bool JfifFrame::walk()
{
    std::vector<uint8_t>& chunk = *m_chunk;
    while (!m_complete) {
        if (m_source->failed() && m_onDemand)
            return false;
        if (!need(2) || chunk[m_pos] != 0xFF || chunk[m_pos + 1] == 0)
            return false;
        const uint8_t code = chunk[m_pos + 1];
        bool ok = true;
        if (code == 0xD8 || (code >= 0xD0 && code <= 0xD7) || code == 0x01) {
            m_pos += 2;
        } else if (code == 0xD9) {
            m_pos += 2;
            m_complete = true;
        } else if (isFrameHeader(code)) {
            ok = processFrameHeader();
        } else if (code == 0xDD || code == 0xDC) {
            ok = need(6);
            m_pos += ok ? 6 : 0;
        } else if (code == 0xDF) {
            ok = need(5);
            m_pos += ok ? 5 : 0;
        } else if (code == 0xFF) {
            m_pos += 1;
        } else if (code == 0xDA) {
            ok = processSegment();
            if (ok) {
                m_scanReached = true;
                m_restarted = false;
                ok = processScanData();
                if (!ok && m_restarted) {
                    // The rest of the new picture comes from the source.
                    if (!m_onDemand)
                        Logger::Instance()->Print("JfifFrame::decode REVERTING TO on-demand read (old contentLength "
                                                  "= %d, now 0), bOnDemandRead[%d]\n",
                            static_cast<int>(chunk.size()), 1);
                    m_onDemand = true;
                    ok = true;
                }
            }
        } else {
            ok = processSegment();
        }
        if (!ok)
            return false;
    }
    return true;
}

int32_t JfifFrame::decode(Source& source, std::vector<uint8_t>& chunk, int32_t contentLength, int32_t maxFrame)
{
    Logger* log = Logger::Instance();
    m_source = &source;
    m_chunk = &chunk;
    m_maxFrame = std::max(maxFrame, 4);
    m_complete = false;
    m_scanReached = false;
    m_onDemand = true;
    m_shifted = false;
    m_pos = 0;
    chunk.clear();
    std::size_t backEnd = 0;
    if (!searchStartOfImage(source))
        return 0;
    chunk.push_back(0xFF);
    chunk.push_back(0xD8);
    // A length that cannot hold a picture, or one past the limit, is read
    // marker by marker instead.
    if (contentLength >= 4 && contentLength <= m_maxFrame) {
        chunk.resize(static_cast<std::size_t>(contentLength));
        const int wanted = contentLength - 2;
        const int got = source.readBytesToBuffer(chunk.data() + 2, wanted);
        if (got != wanted) {
            log->Log(LogCat::Graphic, LogLevel::Warn, "JfifFrame::decode ERROR only read [%d] of [%d] bytes of data...",
                got, wanted);
            chunk.resize(2 + static_cast<std::size_t>(std::max(got, 0)));
            return 0;
        }
        // Parts often carry a line break or padding behind the picture. The
        // walk below still decides, so that a part holding a broken-off
        // picture and a new one yields the new one.
        for (int back = 2; back <= c_endSearchBack && back < contentLength; back += 2) {
            const std::size_t at = static_cast<std::size_t>(contentLength - back);
            if (chunk[at] == 0xFF && chunk[at + 1] == 0xD9) {
                backEnd = at + 2;
                break;
            }
        }
        m_onDemand = false;
    }
    walk();
    if (!m_complete && backEnd != 0 && !m_shifted) {
        // A picture the walk cannot follow still ends at its marker.
        if (backEnd < chunk.size())
            log->Print("JfifFrame::decode FOUND FFD9 in unexpected location; still bypassing parsing (offset=%d, "
                       "contentLen=%d)\n",
                static_cast<int>(backEnd), contentLength);
        m_pos = backEnd;
        m_complete = true;
    }
    if (m_complete)
        chunk.resize(m_pos);
    return static_cast<int32_t>(m_pos);
}
