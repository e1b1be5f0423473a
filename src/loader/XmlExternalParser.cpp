#include "loader/XmlExternalParser.h"

#include "base/Logger.h"
#include "loader/ExternalButtonReceiver.h"
#include "loader/XmlPanelParser.h"

namespace {
enum : int { PageEnd = 1, PageName = 2, PageButton = 17 };
}

XmlExternalParser::XmlExternalParser(ExternalButtonReceiver* manager)
    : m_manager(manager)
    , m_codes(PanelCodeMap::c_ButtonCodeTable)
{
}

XmlExternalParser::~XmlExternalParser() = default;

// The root reader's loop, except that a section that broke off ends the
// whole read: what follows it is not taken for further sections.
void XmlExternalParser::parseRoot(XmlToken* token)
{
    m_stopped = false;
    while (!error() && !m_stopped) {
        getTag(token);
        if (error())
            return;
        int rootId = lookupTag(c_RootTable, token->name);
        if (token->kind == XmlToken::End) {
            if (rootId != XmlRootId::Root)
                Logger::Instance()->Log(
                    LogCat::Xml, c_FileLogLevel, "XmlExternalParser::parseRoot End Error tag=%s", token->name);
            return;
        }
        if (rootId != XmlRootId::ExternalButtons) {
            Logger::Instance()->Log(
                LogCat::Xml, c_FileLogLevel, "XmlExternalParser::parseRoot Start Error tag=%s", token->name);
            return;
        }
        parseExternal(token);
    }
}

void XmlExternalParser::parseExternal(XmlToken* token)
{
    while (!error()) {
        getTag(token);
        if (error())
            return;
        int rootId = lookupTag(c_RootTable, token->name);
        if (token->kind == XmlToken::End) {
            if (rootId != XmlRootId::ExternalButtons) {
                Logger::Instance()->Log(
                    LogCat::Xml, c_FileLogLevel, "XmlExternalParser::parseExternal End Error tag=%s", token->name);
                m_stopped = true;
            }
            return;
        }
        if (rootId != XmlRootId::Page) {
            Logger::Instance()->Log(
                LogCat::Xml, c_FileLogLevel, "XmlExternalParser::parseExternal Start Error tag=%s", token->name);
            m_stopped = true;
            return;
        }
        page(token);
    }
}

void XmlExternalParser::page(XmlToken* token)
{
    m_pageName.clear();
    while (!error()) {
        getTag(token);
        if (error())
            return;
        int id = lookupTag(XmlPanelParser::c_PageTagTable, token->name);
        if (token->kind == XmlToken::Start) {
            if (id == PageButton)
                button(token);
            continue;
        }
        if (id == PageEnd)
            return;
        if (id == PageName)
            m_pageName = token->payload;
    }
}

void XmlExternalParser::button(XmlToken* token)
{
    ExternalButtonRecord record;
    while (!error()) {
        getTag(token);
        if (error() || token->kind != XmlToken::End)
            continue;
        int code = m_codes.lookup(token->name);
        if (code == PanelButtonCode::Bu) {
            record.pageName = m_pageName;
            if (m_manager)
                m_manager->addButton(record);
            return;
        }
        if (code != PanelButtonCode::Ft)
            decryptPayload(token);
        record.elements.push_back(XmlElementRecord::from(code, token->payload, &token->attributes));
    }
}
