#include "resources/XmlIconParser.h"

#include "resources/IconList.h"

namespace {
enum : int { ListEnd = 1, ListIcon = 2, RecordEnd = 1 };
}

const XmlTag XmlIconParser::c_ListTable[] = { { "iconList", ListEnd }, { "icon", ListIcon }, { "", 0 } };
const XmlTag XmlIconParser::c_RecordTable[] = { { "icon", RecordEnd }, { "file", IconEntry::c_FileId }, { "", 0 } };

XmlIconParser::XmlIconParser() = default;

XmlIconParser::~XmlIconParser() = default;

void XmlIconParser::parseRoot(XmlToken* token)
{
    readRoot(token, "XmlIconParser", [this](XmlToken* top, int rootId) {
        if (rootId != XmlRootId::IconList)
            return false;
        readList(top, c_ListTable, ListEnd, ListIcon, [this](XmlToken* item) { icon(item); });
        return true;
    });
}

void XmlIconParser::icon(XmlToken* token)
{
    m_entry = std::make_unique<IconEntry>(toUnsigned(getAttribute(&token->attributes, "number")));
    bool ended = readRecord(
        token, c_RecordTable, RecordEnd, [this](int id, const char* text, const XmlAttributes* attributes) {
            m_entry->setAttribute(id, text, attributes);
        });
    if (ended)
        IconList::getInstance()->addIcon(std::move(m_entry));
    m_entry.reset();
}
