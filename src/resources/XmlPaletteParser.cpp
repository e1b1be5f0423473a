#include "resources/XmlPaletteParser.h"

#include "resources/PaletteData.h"

namespace {
enum : int { SectionEnd = 1 };
}

const XmlTag XmlPaletteParser::c_Table[] = {
    { "paletteData", SectionEnd },
    { "color", PaletteData::c_ColorId },
    { "", 0 },
};

XmlPaletteParser::XmlPaletteParser() = default;

XmlPaletteParser::~XmlPaletteParser() = default;

void XmlPaletteParser::parseRoot(XmlToken* token)
{
    readRoot(token, "XmlPaletteParser", [this](XmlToken* top, int rootId) {
        if (rootId != XmlRootId::PaletteData)
            return false;
        PaletteData* palette = PaletteData::getInstance();
        readRecord(top, c_Table, SectionEnd, [palette](int id, const char* text, const XmlAttributes* attributes) {
            palette->setAttribute(id, text, attributes);
        });
        return true;
    });
}
