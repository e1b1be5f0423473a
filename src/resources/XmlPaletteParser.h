// The reader of a project's palette file: paletteData inside root, every
// element in it handed to the palette by id (it acts on color alone).
#pragma once

#include "xml/XmlParser.h"

class XmlPaletteParser : public XmlParser {
public:
    static const XmlTag c_Table[];

    XmlPaletteParser();
    ~XmlPaletteParser() override;

protected:
    void parseRoot(XmlToken* token) override;
};
