// The reader of a project's table file ("table.leq"): tableList inside root,
// one tableEntry per table with its fields and rows, each row's column
// elements in column order. A row is made with the table's column count at
// that moment, so columnCount must come before the first row (and a later
// one drops the rows read so far). Each finished table goes to TableManager.
#pragma once

#include "xml/XmlParser.h"

#include <memory>

class TableEntry;
class TableRow;

class XmlTableParser : public XmlParser {
public:
    static const XmlTag c_ListTable[];
    static const XmlTag c_RecordTable[];
    static const XmlTag c_RowTable[];

    XmlTableParser();
    ~XmlTableParser() override;

protected:
    void parseRoot(XmlToken* token) override;

private:
    void tableEntry(XmlToken* token);
    void row(XmlToken* token);

    std::unique_ptr<TableEntry> m_entry;
    std::unique_ptr<TableRow> m_row;
};
