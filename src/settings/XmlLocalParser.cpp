/*
 * Reads the localInfo section into the settings record: readRoot finds the sections and parseLocal
 * consumes the one that matches, up to its end tag.
 */
#include "settings/XmlLocalParser.h"

#include "base/Logger.h"
#include "settings/LocalInfo.h"
#include "settings/LocalKeys.h"

XmlLocalParser::XmlLocalParser(LocalInfo* settings)
    : m_settings(settings)
{
}

XmlLocalParser::~XmlLocalParser() = default;

void XmlLocalParser::parseRoot(XmlToken* token)
{
    readRoot(token, "XmlLocalParser", [this](XmlToken* section, int rootId) {
        // False tells readRoot that this section was not consumed here.
        if (rootId != XmlRootId::LocalInfo)
            return false;
        parseLocal(section);
        return true;
    });
}

void XmlLocalParser::parseLocal(XmlToken* token)
{
    Logger::Instance()->Log(LogCat::Xml, LogLevel::Diag, "XmlLocalParser::parseLocal Start tag=%s", token->name);
    const XmlTag* table = LocalKeys::tagTable();
    while (!error()) {
        getTag(token);
        if (error() || token->kind != XmlToken::End)
            continue;
        int id = lookupTag(table, token->name);
        if (id == LocalKeyId::LocalInfo) {
            // Set only here, so a loop ended by a parse error leaves it false, even though the
            // elements read before the error are already in the record.
            m_sectionRead = true;
            return;
        }
        m_settings->setParameter(id, token->payload, &token->attributes);
    }
}
