/*
 * Fills a border record one child element at a time: the two texts are stored directly, the
 * numbers through a table of member pointers indexed by element id.
 */
#include "resources/BorderEntry.h"

#include "xml/XmlParser.h"

namespace {

// The number fields by element id, from MultiColorId on.
constexpr std::uint32_t BorderEntry::*c_numbers[] = {
    &BorderEntry::m_multiColor,
    &BorderEntry::m_fillLeft,
    &BorderEntry::m_fillTop,
    &BorderEntry::m_fillRight,
    &BorderEntry::m_fillBottom,
    &BorderEntry::m_textLeft,
    &BorderEntry::m_textTop,
    &BorderEntry::m_textRight,
    &BorderEntry::m_textBottom,
    &BorderEntry::m_idealWidth,
    &BorderEntry::m_idealHeight,
    &BorderEntry::m_minWidth,
    &BorderEntry::m_minHeight,
    &BorderEntry::m_incWidth,
    &BorderEntry::m_incHeight,
};
// Checks the count only, 18 - 4 + 1 = 15; the order must follow the enum by hand. FillTopId is 6,
// so it takes slot 6 - 4 = 2, m_fillTop.
static_assert(std::size(c_numbers) == BorderEntry::IncHeightId - BorderEntry::MultiColorId + 1);

} // namespace

BorderEntry::~BorderEntry() = default;

bool BorderEntry::setParameter(int id, const char* text, const XmlAttributes*)
{
    const char* value = text ? text : "";
    if (id == NameId)
        m_name = value;
    else if (id == BaseFileId)
        m_baseFile = value;
    else if (id >= MultiColorId && id <= IncHeightId)
        this->*c_numbers[id - MultiColorId] = XmlParser::toUnsigned(value);
    return true;
}
