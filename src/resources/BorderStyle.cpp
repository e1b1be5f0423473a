/*
 * Stores the child elements of a border style, where each P6 element adds one more number to a
 * fixed array that the look-up by number searches.
 */
#include "resources/BorderStyle.h"

#include "xml/XmlParser.h"

#include <algorithm>

BorderStyle::~BorderStyle() = default;

bool BorderStyle::setParameter(int id, const char* text, const XmlAttributes*)
{
    const char* value = text ? text : "";
    switch (id) {
    case NameId:
        m_name = value;
        break;
    case OnId:
        m_on = value;
        break;
    case OffId:
        m_off = value;
        break;
    case P6EquivId:
        addP6Equiv(XmlParser::toUnsigned(value));
        break;
    default:
        break;
    }
    return true;
}

void BorderStyle::addP6Equiv(std::uint32_t number)
{
    if (m_p6Count < c_maxP6)
        m_p6[m_p6Count++] = number;
}

bool BorderStyle::hasP6Equiv(std::uint32_t number) const
{
    // The search ends at m_p6Count, not at the array's end: unused slots hold 0 and would
    // otherwise match number 0.
    return std::find(m_p6.begin(), m_p6.begin() + m_p6Count, number) != m_p6.begin() + m_p6Count;
}
