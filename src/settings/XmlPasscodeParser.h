// The reader of "passcode.leq": the section passcode inside root, every
// element in it handed to the passcode store by its id in the store's tag
// table, without decryption. The user name of a code element is the value
// of its user attribute, with the entities that the writer puts there
// decoded (an '&' that starts no known entity stays as it is, as older files
// wrote names unescaped).
#pragma once

#include "xml/XmlParser.h"

class Passcode;

class XmlPasscodeParser : public XmlParser {
public:
    // The store to fill (the panel's); not owned.
    explicit XmlPasscodeParser(Passcode* passcode);
    ~XmlPasscodeParser() override;

    // Decodes the five named entities and numeric references in place; a
    // sequence that decodes to nothing valid is kept.
    static void decodeEntities(char* text);

protected:
    void parseRoot(XmlToken* token) override;

private:
    void parsePasscode(XmlToken* token);

    Passcode* m_passcode;
};
