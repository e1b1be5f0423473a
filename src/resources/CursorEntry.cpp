/*
 * Copies the child elements of a cursor record into its fields by id, taking a null text as an
 * empty one.
 */
#include "resources/CursorEntry.h"

#include "xml/XmlParser.h"

CursorEntry::~CursorEntry() = default;

bool CursorEntry::setAttribute(int id, const char* text, const XmlAttributes*)
{
    const char* value = text ? text : "";
    if (id == Name)
        m_name = value;
    else if (id == BaseFile)
        m_baseFile = value;
    else if (id == MultiColor)
        m_multiColor = XmlParser::toUnsigned(value);
    return true;
}
