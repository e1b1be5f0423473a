#include "resources/XmlFontParser.h"

#include "base/Logger.h"
#include "resources/FontList.h"

namespace {
enum : int { ListEnd = 1, ListFont = 2, RecordEnd = 1 };
}

const XmlTag XmlFontParser::c_ListTable[] = { { "fontList", ListEnd }, { "font", ListFont }, { "", 0 } };
const XmlTag XmlFontParser::c_RecordTable[] = {
    { "font", RecordEnd },
    { "file", FontEntry::FileId },
    { "name", FontEntry::NameId },
    { "size", FontEntry::SizeId },
    { "faceIndex", FontEntry::FaceIndexId },
    { "", 0 },
};

XmlFontParser::XmlFontParser() = default;

XmlFontParser::~XmlFontParser() = default;

// The root reader, but a fontList end tag at the top level is passed over
// and the read goes on.
void XmlFontParser::parseRoot(XmlToken* token)
{
    while (!error()) {
        getTag(token);
        if (error())
            return;
        if (token->kind == XmlToken::End) {
            if (lookupTag(c_ListTable, token->name) == ListEnd)
                continue;
            if (lookupTag(c_RootTable, token->name) != XmlRootId::Root)
                Logger::Instance()->Log(
                    LogCat::Xml, c_FileLogLevel, "XmlFontParser::parseRoot End Error tag=%s", token->name);
            return;
        }
        if (lookupTag(c_RootTable, token->name) != XmlRootId::FontList) {
            Logger::Instance()->Log(
                LogCat::Xml, c_FileLogLevel, "XmlFontParser::parseRoot Start Error tag=%s", token->name);
            return;
        }
        readList(token, c_ListTable, ListEnd, ListFont, [this](XmlToken* item) { font(item); });
    }
}

void XmlFontParser::font(XmlToken* token)
{
    m_entry = std::make_unique<FontEntry>(
        toUnsigned(getAttribute(&token->attributes, "number")), static_cast<std::uint32_t>(m_system));
    bool ended = readRecord(
        token, c_RecordTable, RecordEnd, [this](int id, const char* text, const XmlAttributes* attributes) {
            m_entry->setAttribute(id, text, attributes);
        });
    if (ended)
        FontList::getInstance()->addFont(m_entry.release());
    m_entry.reset();
}
