// The reader of "local.leq": the section localInfo inside root, every
// element in it handed to the settings record by its key id (LocalKeys),
// without decryption. Start tags inside the section are skipped, so an
// element's value is taken when its end tag arrives; names outside the key
// table reach the record as id 0, which it logs and ignores.
#pragma once

#include "xml/XmlParser.h"

class LocalInfo;

class XmlLocalParser : public XmlParser {
public:
    // The record to fill (not owned).
    explicit XmlLocalParser(LocalInfo* settings);
    ~XmlLocalParser() override;

    // Whether the section was read to its end tag: false for a file that is
    // empty, cut short, malformed or not a settings file at all.
    bool sectionRead() const { return m_sectionRead; }

protected:
    void parseRoot(XmlToken* token) override;
    virtual void parseLocal(XmlToken* token);

private:
    LocalInfo* m_settings;
    bool m_sectionRead = false;
};
