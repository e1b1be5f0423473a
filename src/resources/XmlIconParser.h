// The reader of a project's icon file: iconList inside root, one icon element
// per icon with its number in the "number" attribute and its file as a child,
// each handed to IconList at its end.
#pragma once

#include "xml/XmlParser.h"

#include <memory>

class IconEntry;

class XmlIconParser : public XmlParser {
public:
    static const XmlTag c_ListTable[];
    static const XmlTag c_RecordTable[];

    XmlIconParser();
    ~XmlIconParser() override;

protected:
    void parseRoot(XmlToken* token) override;

private:
    void icon(XmlToken* token);

    std::unique_ptr<IconEntry> m_entry;
};
