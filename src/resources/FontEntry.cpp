#include "resources/FontEntry.h"

#include "xml/XmlDataPaths.h"
#include "xml/XmlParser.h"

FontEntry::FontEntry(std::uint32_t number, std::uint32_t system)
    : m_number(number)
    , m_system(system)
{
}

FontEntry::FontEntry(std::uint32_t number, const GfString& file, const GfString& name, std::int32_t size,
    std::int32_t faceIndex, std::uint32_t system)
    : m_number(number)
    , m_file(file)
    , m_name(name)
    , m_size(size)
    , m_faceIndex(faceIndex)
    , m_system(system)
{
}

FontEntry::~FontEntry() = default;

bool FontEntry::setAttribute(int id, const char* text, const XmlAttributes* /*attributes*/)
{
    if (!text)
        text = "";
    switch (id) {
    case FileId:
        m_file = text;
        break;
    case NameId:
        m_name = text;
        break;
    case SizeId:
        m_size = static_cast<std::int32_t>(XmlParser::toUnsigned(text));
        break;
    case FaceIndexId:
        m_faceIndex = static_cast<std::int32_t>(XmlParser::toUnsigned(text));
        break;
    default:
        break;
    }
    return true;
}

std::shared_ptr<GfFont> FontEntry::openFont() const
{
    XmlDataPaths* paths = XmlDataPaths::getInstance();
    GfString path = m_system ? paths->getSystemFontPath() : paths->getProjectFontPath();
    path += m_file;
    auto font = std::make_shared<GfFont>(static_cast<std::int32_t>(m_number));
    font->setFontFile(path, m_faceIndex);
    font->setSize(m_size);
    return font;
}

void FontEntry::realize()
{
    m_font = openFont();
}
