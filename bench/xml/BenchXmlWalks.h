// The same walk done by each reader of the benchmarks: every element name
// looked up in a tag table, the text in front of every end tag taken.
#pragma once

#include "BenchXmlFiles.h"

#include <expat.h>
#include <pugixml.hpp>

#include <cstring>
#include <string>

namespace benchxml {

// The counters are not reset by a parse, so a parser that is used for several rounds keeps adding
// to them.
class WalkingParser : public XmlParser {
public:
    std::size_t textBytes = 0;
    long ids = 0;

protected:
    // Pulls tokens until the end tag of "root" or an error. The error check comes before the token
    // is used, and it also ends the loop on a document that breaks off before its root closes.
    void parseRoot(XmlToken* token) override
    {
        for (;;) {
            getTag(token);
            if (error())
                return;
            // Start and end tags are both looked up, which matches the lookups in expatStart and
            // expatEnd.
            ids += lookupTag(c_ButtonTable, token->name);
            if (token->kind == XmlToken::End) {
                textBytes += std::strlen(token->payload);
                if (std::strcmp(token->name, "root") == 0)
                    return;
            }
        }
    }
};

// Totals of one walk. The pugixml walk uses the two counters and leaves text empty.
struct ExpatWalk {
    std::string text;
    std::size_t textBytes = 0;
    long ids = 0;
};

inline void XMLCALL expatStart(void* data, const XML_Char* name, const XML_Char**)
{
    auto* walk = static_cast<ExpatWalk*>(data);
    walk->ids += XmlParser::lookupTag(c_ButtonTable, name);
    // Text in front of a start tag is dropped, so in "<a>x<b>y</b></a>" the x is not counted and
    // the y is.
    walk->text.clear();
}

inline void XMLCALL expatEnd(void* data, const XML_Char* name)
{
    auto* walk = static_cast<ExpatWalk*>(data);
    walk->ids += XmlParser::lookupTag(c_ButtonTable, name);
    walk->textBytes += walk->text.size();
    walk->text.clear();
}

inline void XMLCALL expatText(void* data, const XML_Char* text, int length)
{
    // Expat may hand over one run of text in several pieces, for instance around "&amp;", and the
    // pieces are not null-terminated, hence the append with a length.
    static_cast<ExpatWalk*>(data)->text.append(text, static_cast<std::size_t>(length));
}

// False when expat refuses the document.
inline bool expatWalk(const std::string& bytes, ExpatWalk& walk)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &walk);
    XML_SetElementHandler(parser, expatStart, expatEnd);
    XML_SetCharacterDataHandler(parser, expatText);
    // The final 1 marks this buffer as the last one, so an unclosed element counts as an error.
    bool ok = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

// pugixml builds the document tree first; the walk visits it after.
inline void pugiVisit(const pugi::xml_node& node, ExpatWalk& walk)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        // The tree holds an element once, so the lookup is doubled to stand for its start and end
        // tags.
        walk.ids += 2 * XmlParser::lookupTag(c_ButtonTable, child.name());
        walk.textBytes += std::strlen(child.child_value());
        pugiVisit(child, walk);
    }
}

inline bool pugiWalk(std::string& bytes, ExpatWalk& walk)
{
    pugi::xml_document document;
    // The parse writes into bytes and the tree points into it, so the buffer must be writable and
    // outlive the document.
    if (!document.load_buffer_inplace(bytes.data(), bytes.size()))
        return false;
    pugiVisit(document, walk);
    return true;
}

} // namespace benchxml
