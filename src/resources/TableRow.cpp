#include "resources/TableRow.h"

#include "base/Logger.h"
#include "xml/XmlParser.h"

TableRow::TableRow(std::uint32_t columnCount)
    : m_cells(columnCount)
{
}

TableRow::~TableRow() = default;

const GfWideString& TableRow::getCell(std::uint32_t column) const
{
    // One empty text for every row, made on first use.
    static const GfWideString empty;
    return column < m_cells.size() ? m_cells[column] : empty;
}

bool TableRow::setCell(std::uint32_t column, const GfWideString& text)
{
    if (column >= m_cells.size())
        return false;
    m_cells[column] = text;
    return true;
}

namespace {

// What the heap adds to every block it hands out.
constexpr std::size_t c_BlockOverhead = 16;

} // namespace

std::size_t TableRow::memorySize() const
{
    std::size_t bytes
        = sizeof(TableRow) + c_BlockOverhead + m_cells.capacity() * sizeof(GfWideString) + c_BlockOverhead;
    for (const GfWideString& cell : m_cells)
        bytes += textSize(cell);
    return bytes;
}

std::size_t TableRow::textSize(const GfWideString& text)
{
    static const std::size_t inCell = GfWideString().capacity();
    return text.capacity() > inCell ? (text.capacity() + 1) * sizeof(wchar_t) + c_BlockOverhead : 0;
}

bool TableRow::setAttribute(int id, const char* text, const XmlAttributes* attributes)
{
    if (id != c_ColumnId)
        return true;
    bool unicode = XmlParser::toUnsigned(XmlParser::getAttribute(attributes, "unicode")) != 0;
    setCell(m_nextColumn, unicode ? fromHexGroups(text) : fromBytes(text));
    ++m_nextColumn;
    return true;
}

GfWideString TableRow::fromBytes(const char* text)
{
    GfWideString out;
    for (const char* p = text ? text : ""; *p; ++p)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    return out;
}

GfWideString TableRow::fromHexGroups(const char* text)
{
    GfWideString out;
    const char* start = text ? text : "";
    const char* firstStray = nullptr;
    for (const char* p = start; *p;) {
        unsigned value = 0;
        int digits = 0;
        for (int digit; digits < 4 && (digit = XmlParser::hexDigit(static_cast<unsigned char>(*p))) >= 0; ++digits, ++p)
            value = value * 16u + static_cast<unsigned>(digit);
        if (digits > 0) {
            out.push_back(static_cast<wchar_t>(value));
            continue;
        }
        // A stray character ends no group of its own: skip it so the read ends.
        if (!firstStray)
            firstStray = p;
        ++p;
    }
    if (firstStray)
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Error,
            "TableRow::setAttribute unicode cell [%s]: no hexadecimal digit at offset %d; such characters skipped",
            start, static_cast<int>(firstStray - start));
    return out;
}
