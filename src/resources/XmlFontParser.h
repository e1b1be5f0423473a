// The reader of a font file (the system graphics' and the project's
// "fnt.leq"): fontList inside root, one font element per font with its
// number in the "number" attribute and its file, name, size and face index as
// children, each handed to FontList at its end with the reader's system flag.
#pragma once

#include "xml/XmlParser.h"

#include <memory>

class FontEntry;

class XmlFontParser : public XmlParser {
public:
    static const XmlTag c_ListTable[];
    static const XmlTag c_RecordTable[];

    XmlFontParser();
    ~XmlFontParser() override;

    // 1 for the system font file, 0 for a project's (the default).
    void setSystemFlag(int system) { m_system = system; }
    int systemFlag() const { return m_system; }

protected:
    void parseRoot(XmlToken* token) override;

private:
    void font(XmlToken* token);

    std::unique_ptr<FontEntry> m_entry;
    int m_system = 0;
};
