/*
 * Builds a text effect from its child elements, one call per element. Numbers go straight into
 * fields, while the pixel map is decoded from hex text into a buffer sized by the width and height
 * read so far. Those two must therefore arrive before the pixel map.
 */
#include "resources/EffectEntry.h"

#include "base/Logger.h"
#include "xml/XmlParser.h"

bool EffectEntry::setAttribute(int id, const char* text, const XmlAttributes* /*attributes*/)
{
    if (!text)
        text = "";
    switch (id) {
    case NameId:
        m_name = text;
        break;
    case NumberId:
        m_number = XmlParser::toUnsigned(text);
        break;
    case StartXId:
        m_startX = XmlParser::toInt(text);
        break;
    case StartYId:
        m_startY = XmlParser::toInt(text);
        break;
    case WidthId:
        // The rows are packed without padding, so the pitch equals the width.
        m_width = m_pitch = XmlParser::toInt(text);
        break;
    case HeightId:
        m_height = XmlParser::toInt(text);
        break;
    case CutoutId:
        m_cutout = XmlParser::toInt(text);
        break;
    case PixelMapId:
        decodePixelMap(text);
        break;
    default:
        break;
    }
    return true;
}

void EffectEntry::allocPixelMap(std::int64_t bytes)
{
    // Makes a new vector instead of resizing the old one, so a holder of the earlier map keeps it
    // unchanged.
    m_pixelMap = std::make_shared<std::vector<std::uint8_t>>(bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
}

// Two hex digits a byte, row after row; a character that is no hex digit
// stops the decoding there and the rest stays 0.
void EffectEntry::decodePixelMap(const char* text)
{
    // Widened before multiplying, since two 32-bit sizes can overflow an int; while either size is
    // still 0 the map comes out empty.
    std::int64_t bytes = std::int64_t(m_width) * m_height;
    if (bytes > c_maxPixelMap) {
        Logger::Instance()->Log(LogCat::Graphic, LogLevel::Error,
            "EffectEntry::setAttribute pixelMap %dx%d of effect [%s] too large; effect left empty", m_width, m_height,
            m_name.c_str());
        bytes = 0;
    }
    allocPixelMap(bytes);
    std::vector<std::uint8_t>& map = *m_pixelMap;
    const char* p = text;
    unsigned value = 0;
    // Ends at whichever runs out first, map or text: a 4x2 map given "FF80" sets bytes 0 and 1 and
    // leaves the other six 0, and surplus digits are ignored.
    for (std::size_t i = 0; i < map.size() && *p; ++i) {
        if (!XmlParser::scanHexByte(value, p)) {
            Logger::Instance()->Log(LogCat::Graphic, LogLevel::Error,
                "EffectEntry::setAttribute pixelMap of effect [%s] has no hexadecimal digit at offset %d; bytes from "
                "%d on left 0",
                m_name.c_str(), static_cast<int>(p - text), static_cast<int>(i));
            break;
        }
        map[i] = static_cast<std::uint8_t>(value);
    }
}
