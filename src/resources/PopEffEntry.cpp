/*
 * Copies a popup effect's name and number from its child elements; a null name becomes empty.
 */
#include "resources/PopEffEntry.h"

#include "xml/XmlParser.h"

bool PopEffEntry::setAttribute(int id, const char* text, const XmlAttributes* /*attributes*/)
{
    if (id == NameId)
        m_name = text ? text : "";
    else if (id == NumberId)
        m_number = XmlParser::toUnsigned(text);
    return true;
}
