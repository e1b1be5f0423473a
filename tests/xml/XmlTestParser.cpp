#include "XmlTestParser.h"

#include "base/GZIODevice.h"

std::string describe(const XmlToken& token)
{
    std::string out = token.kind == XmlToken::Start ? "S " : "E ";
    out += token.name;
    if (token.kind == XmlToken::Start && token.attributes.count) {
        out += std::string(" @") + token.attributes.name + "=" + token.attributes.value;
        if (token.attributes.rest[0])
            out += std::string("~") + token.attributes.rest;
    }
    if (token.kind == XmlToken::End)
        out += std::string(" '") + token.payload + "'";
    return out;
}

std::vector<std::string> RecordingParser::tokens(std::string_view document, int limit)
{
    m_source = std::make_unique<XmlMemorySource>(document);
    setSource(m_source.get());
    std::vector<std::string> out;
    while (!error() && limit-- > 0) {
        getTag(token());
        if (!error())
            out.push_back(describe(*token()));
    }
    return out;
}

void RecordingParser::parseRoot(XmlToken* token)
{
    rootCalled = true;
    for (;;) {
        getTag(token);
        if (error())
            return;
        seen.push_back(describe(*token));
        if (token->kind == XmlToken::End && lookupTag(c_RootTable, token->name) == XmlRootId::Root)
            return;
    }
}

bool parseBytes(RecordingParser& parser, std::string_view document)
{
    XmlMemorySource source(document);
    parser.setSource(&source);
    return parser.parseFile();
}

bool parseFileAt(XmlParser& parser, const std::string& path)
{
    GZIODevice device(path.c_str());
    if (!device.open(GZIODevice::c_ModeRead))
        return true;
    parser.setDevice(&device);
    bool failed = parser.parseFile();
    device.close();
    return failed;
}
