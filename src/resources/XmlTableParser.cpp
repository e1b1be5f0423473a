#include "resources/XmlTableParser.h"

#include "base/Logger.h"
#include "resources/TableManager.h"

namespace {
enum : int { ListEnd = 1, ListEntry = 2, RecordEnd = 1, RowEnd = 1 };
}

const XmlTag XmlTableParser::c_ListTable[] = { { "tableList", ListEnd }, { "tableEntry", ListEntry }, { "", 0 } };

const XmlTag XmlTableParser::c_RecordTable[] = {
    { "tableEntry", RecordEnd },
    { "name", TableEntry::Name },
    { "port", TableEntry::Port },
    { "address", TableEntry::Address },
    { "columnCount", TableEntry::ColumnCount },
    { "columnType", TableEntry::ColumnType },
    { "row", TableEntry::Row },
    { "", 0 },
};

const XmlTag XmlTableParser::c_RowTable[] = { { "row", RowEnd }, { "column", TableRow::c_ColumnId }, { "", 0 } };

XmlTableParser::XmlTableParser() = default;

XmlTableParser::~XmlTableParser() = default;

void XmlTableParser::parseRoot(XmlToken* token)
{
    Logger::Instance()->Log(LogCat::Xml, LogLevel::Diag, "XmlTableParser::parseRoot Start tag=%s", token->name);
    readRoot(token, "XmlTableParser", [this](XmlToken* top, int rootId) {
        if (rootId != XmlRootId::TableList)
            return false;
        readList(top, c_ListTable, ListEnd, ListEntry, [this](XmlToken* item) { tableEntry(item); });
        return true;
    });
}

void XmlTableParser::tableEntry(XmlToken* token)
{
    m_entry = std::make_unique<TableEntry>();
    while (!error()) {
        getTag(token);
        if (error())
            break;
        int id = lookupTag(c_RecordTable, token->name);
        if (token->kind == XmlToken::Start) {
            if (id == TableEntry::Row)
                row(token);
            continue;
        }
        if (id == RecordEnd) {
            TableManager::getInstance()->addTable(std::move(m_entry));
            return;
        }
        decryptPayload(token);
        m_entry->setAttribute(id, token->payload, &token->attributes);
    }
    m_entry.reset();
}

void XmlTableParser::row(XmlToken* token)
{
    m_row = std::make_unique<TableRow>(m_entry->columnCount());
    bool ended
        = readRecord(token, c_RowTable, RowEnd, [this](int id, const char* text, const XmlAttributes* attributes) {
              m_row->setAttribute(id, text, attributes);
          });
    if (ended)
        m_entry->addRow(std::move(m_row));
    m_row.reset();
}
