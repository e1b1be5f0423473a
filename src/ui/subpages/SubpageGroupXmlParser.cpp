#include "ui/subpages/SubpageGroupXmlParser.h"

#include "ui/subpages/SubpageGroup.h"

#include <cstring>

const XmlTag SubpageGroupXmlParser::c_SetTable[] = {
    { "subPageSets", SubpageGroup::SubPageSets },
    { "subPageSetEntry", SubpageGroup::SubPageSetEntry },
    { "name", SubpageGroup::Name },
    { "pageID", SubpageGroup::PageId },
    { "", 0 },
};

const XmlTag SubpageGroupXmlParser::c_TopTable[] = {
    { "subPageSets", XmlRootId::SubPageSets },
    { "", 0 },
};

SubpageGroupXmlParser::SubpageGroupXmlParser(std::vector<uint32_t>* original, std::vector<uint32_t>* reordered)
    : m_original(original)
    , m_reordered(reordered)
{
}

SubpageGroupXmlParser::~SubpageGroupXmlParser() = default;

void SubpageGroupXmlParser::parseRoot(XmlToken* token)
{
    while (!error()) {
        getTag(token);
        if (error() || token->kind == XmlToken::End)
            return;
        if (lookupTag(c_TopTable, token->name) != XmlRootId::SubPageSets)
            return;
        // The set level: entries until the end of "subPageSets".
        while (!error()) {
            getTag(token);
            if (error())
                return;
            const int id = lookupTag(c_SetTable, token->name);
            if (token->kind == XmlToken::End && id == SubpageGroup::SubPageSets)
                break;
            if (token->kind == XmlToken::Start && id == SubpageGroup::SubPageSetEntry)
                readEntry(token);
        }
    }
}

void SubpageGroupXmlParser::readEntry(XmlToken* token)
{
    while (!error()) {
        getTag(token);
        if (error() || token->kind != XmlToken::End)
            continue;
        const int id = lookupTag(c_SetTable, token->name);
        if (id == SubpageGroup::SubPageSetEntry)
            return;
        if (id == SubpageGroup::Name) {
            if (std::strncmp(token->payload, "original", 8) == 0)
                m_target = m_original;
            else if (std::strncmp(token->payload, "reordered", 9) == 0)
                m_target = m_reordered;
        } else if (id == SubpageGroup::PageId && m_target) {
            m_target->push_back(toUnsigned(token->payload));
        }
    }
}
