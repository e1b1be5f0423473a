/*
 * Reads the profile list and hands its content to the receiver. profileList handles the list's own
 * elements at their end tags, but gives control to profile at a record's start tag. profile
 * consumes everything up to the record's end tag, so a record's fields do not reach the receiver
 * as list settings.
 */
#include "settings/XmlProfileParser.h"

#include "resources/Profile.h"
#include "settings/ProfileListReceiver.h"

XmlProfileParser::XmlProfileParser(ProfileListReceiver* manager)
    : m_manager(manager)
{
}

XmlProfileParser::~XmlProfileParser() = default;

void XmlProfileParser::parseRoot(XmlToken* token)
{
    readRoot(token, "XmlProfileParser", [this](XmlToken* top, int rootId) {
        if (rootId != XmlRootId::ProfileList)
            return false;
        profileList(top);
        return true;
    });
}

void XmlProfileParser::profileList(XmlToken* token)
{
    while (!error()) {
        getTag(token);
        if (error())
            return;
        int id = lookupTag(Profile::c_Table, token->name);
        // A record has to be caught at its start tag: by its end tag the fields inside would
        // already have been taken for list elements.
        if (token->kind == XmlToken::Start) {
            if (id == Profile::Record)
                profile(token);
            continue;
        }
        if (id == Profile::ProfileList)
            return;
        if (m_manager)
            m_manager->setParameter(id, token->payload, &token->attributes);
    }
}

void XmlProfileParser::profile(XmlToken* token)
{
    // Built locally and handed over only at the record's end tag, so a record cut short by an
    // error is dropped whole.
    Profile record;
    while (!error()) {
        getTag(token);
        if (error() || token->kind != XmlToken::End)
            continue;
        int id = lookupTag(Profile::c_Table, token->name);
        if (id == Profile::Record) {
            if (m_manager)
                m_manager->addProfile(record, 0);
            return;
        }
        record.setAttribute(id, token->payload, &token->attributes);
    }
}
