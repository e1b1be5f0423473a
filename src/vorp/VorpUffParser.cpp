#include "vorp/VorpUffParser.h"

#include "kv/kvLog.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const uint8_t c_magic[11] = { 0x07, 0x63, 0x13, 0x33, 0x78, 0x1A, 0x2C, 0xAF, 0xB0, 0x9B, 0xEB };
constexpr uint16_t c_idSection = 0x101;
constexpr uint16_t c_imageSection = 0x102;
constexpr uint16_t c_sectionRecord = 8;

KvLogger* log()
{
    return kvLogGetLogger("comps.vorp");
}

} // namespace

VorpUffParser::VorpUffParser(Sink sink, IdCheck idCheck, NameCheck nameCheck)
    : m_sink(std::move(sink))
    , m_idCheck(std::move(idCheck))
    , m_nameCheck(std::move(nameCheck))
{
}

void VorpUffParser::reset()
{
    m_completion = Nothing;
    m_openSection = 0;
    m_idText.clear();
    m_name.clear();
    nextRecord();
}

void VorpUffParser::nextRecord()
{
    m_mode = Collect;
    m_count = 3;
    m_fill = 0;
    m_collected = 0;
}

void VorpUffParser::skip(uint32_t count)
{
    if (count == 0)
        return nextRecord();
    m_mode = Skip;
    m_count = count;
}

void VorpUffParser::collect(uint32_t more)
{
    m_mode = Collect;
    m_count = more;
}

uint16_t VorpUffParser::word(size_t at) const
{
    return uint16_t(m_head[at] | m_head[at + 1] << 8);
}

uint32_t VorpUffParser::dword(size_t at) const
{
    return uint32_t(word(at)) | uint32_t(word(at + 2)) << 16;
}

int VorpUffParser::write(std::span<const uint8_t> block)
{
    size_t at = 0;
    while (at < block.size()) {
        switch (m_mode) {
        case Collect: {
            if (m_fill < c_headSize)
                m_head[m_fill++] = block[at];
            ++m_collected;
            ++at;
            if (--m_count == 0)
                if (int e = parseHead())
                    return e;
            break;
        }
        case Skip: {
            const size_t n = std::min<size_t>(m_count, block.size() - at);
            at += n;
            m_count -= uint32_t(n);
            if (m_count == 0)
                nextRecord();
            break;
        }
        case Image: {
            const size_t n = std::min<size_t>(m_count, block.size() - at);
            if (!m_sink(block.subspan(at, n)))
                return 6;
            at += n;
            m_count -= uint32_t(n);
            if (m_count == 0)
                nextRecord();
            break;
        }
        default:
            return 0;
        }
    }
    return 0;
}

// Called whenever the head bytes asked for are in. m_collected tells how far
// the record has got: 3 is the bare head.
int VorpUffParser::parseHead()
{
    const uint8_t tag = m_head[0];
    const uint16_t id = word(1);
    switch (tag) {
    case 0:
        nextRecord();
        return 0;
    case 1:
    case 2:
        if (m_collected == 3) {
            if (id != c_sectionRecord)
                kvLogWarn(log(),
                    tag == 1 ? "UFF Parser:StartSection application ID incorrect."
                             : "UFF Parser:EndSection application ID incorrect. Got=%x",
                    id);
            collect(2);
            return 0;
        }
        if (tag == 1)
            m_openSection = word(3);
        else {
            if (word(3) != m_openSection)
                kvLogWarn(log(), "UFF Parser:EndSection does not match StartSection. Expected=%x Got=%x", m_openSection,
                    word(3));
            m_openSection = 0;
        }
        nextRecord();
        return 0;
    case 3:
        skip(1);
        return 0;
    case 4:
        skip(2);
        return 0;
    case 5:
    case 6:
        skip(4);
        return 0;
    case 7:
        skip(8);
        return 0;
    case 0xFF:
        skip(2);
        return 0;
    case 0xFE:
        if (m_collected == 3) {
            collect(11);
            return 0;
        }
        if (std::memcmp(m_head + 3, c_magic, sizeof c_magic) == 0)
            m_completion = MagicSeen;
        else
            kvLogWarn(log(), "UFF Parser:Magic Number Incorrect");
        nextRecord();
        return 0;
    default:
        break;
    }
    if (tag == 14 || tag > 13) {
        if (tag == 14)
            kvLogWarn(log(), "UFF Parser:Array of Strings unsupported.");
        else
            kvLogWarn(log(), "UFF Parser:unknown tag %u", tag);
        m_mode = Dead;
        return 0;
    }
    // Tags 8 to 13: a 32-bit length, then the value.
    if (m_collected == 3) {
        collect(4);
        return 0;
    }
    if (m_collected == 7) {
        const uint32_t length = dword(3);
        if (tag == 8 && m_openSection == c_imageSection && id == c_imageSection) {
            raiseCompletion(IdMatched, ImageStarted);
            if (length == 0)
                nextRecord();
            else {
                m_mode = Image;
                m_count = length;
            }
            return 0;
        }
        const bool ids = tag == 9 && m_openSection == c_idSection && id == c_idSection;
        const bool text = tag == 13 && m_openSection == c_idSection;
        if (!(ids || text)) {
            skip(length);
            return 0;
        }
        if (ids && length >= c_headSize - 6)
            kvLogWarn(log(), "UFF Parser:Read word array-array too long.");
        m_valueLength = length;
        if (length == 0)
            return tag == 9 ? (nextRecord(), m_idCheck ? m_idCheck({}) : 0) : (nextRecord(), 0);
        collect(length);
        return 0;
    }
    // The value is in (as far as the head buffer holds it).
    const size_t kept = m_fill - 7;
    const uint8_t* value = m_head + 7;
    int result = 0;
    if (tag == 9) {
        std::vector<uint16_t> ids;
        for (size_t i = 0; i + 1 < kept; i += 2)
            ids.push_back(word(7 + i));
        result = m_idCheck ? m_idCheck(ids) : 0;
    } else if (tag == 13 && id == 0x102) {
        m_idText.clear();
        if (m_valueLength < c_headSize)
            for (size_t i = 0; i < kept && m_idText.size() < 255; i += 2)
                if (value[i])
                    m_idText.push_back(char(value[i]));
    } else if (tag == 13 && id == 0x103 && m_valueLength < 50) {
        m_name.clear();
        for (size_t i = 1; i < kept; ++i)
            if (value[i])
                m_name.push_back(char(value[i]));
        if (m_nameCheck && !m_nameCheck(m_name))
            result = 11;
    }
    nextRecord();
    return result;
}
