/*
 * Copies a slider's child elements into its fields, the two names as text and the other four as
 * unsigned numbers.
 */
#include "resources/SliderEntry.h"

#include "xml/XmlParser.h"

SliderEntry::~SliderEntry() = default;

bool SliderEntry::setAttribute(int id, const char* text, const XmlAttributes*)
{
    // With null turned into "", an empty name element clears an earlier name and toUnsigned gets a
    // string to read.
    const char* value = text ? text : "";
    switch (id) {
    case Name:
        m_name = value;
        break;
    case BaseFile:
        m_baseFile = value;
        break;
    case MultiColor:
        m_multiColor = XmlParser::toUnsigned(value);
        break;
    case IncRepeat:
        m_incRepeat = XmlParser::toUnsigned(value);
        break;
    case MinSize:
        m_minSize = XmlParser::toUnsigned(value);
        break;
    case FixedSize:
        m_fixedSize = XmlParser::toUnsigned(value);
        break;
    default:
        break;
    }
    return true;
}
