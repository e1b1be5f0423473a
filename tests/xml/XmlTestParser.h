// Test helpers: a parser that records every token as a line of text, so
// tables of documents can state the expected token stream compactly.
#pragma once

#include "xml/XmlMemorySource.h"
#include "xml/XmlParser.h"

#include <string>
#include <string_view>
#include <vector>

// "S name", "S name @attr=value", "S name @attr=value~rest", "E name 'payload'"
std::string describe(const XmlToken& token);

class RecordingParser : public XmlParser {
public:
    // Reads tokens straight from bytes (no declaration skipped) until an
    // error or `limit` tokens.
    std::vector<std::string> tokens(std::string_view document, int limit = 100);

    std::vector<std::string> seen;
    bool rootCalled = false;

protected:
    // Records everything inside root, up to root's end tag.
    void parseRoot(XmlToken* token) override;

private:
    std::unique_ptr<XmlMemorySource> m_source;
};

// Runs parseFile over bytes; the recording parser keeps what it saw.
bool parseBytes(RecordingParser& parser, std::string_view document);

// Opens the file through a GZIODevice (gzip or plain), attaches it and runs
// parseFile. True on failure, and when the file does not open.
bool parseFileAt(XmlParser& parser, const std::string& path);
