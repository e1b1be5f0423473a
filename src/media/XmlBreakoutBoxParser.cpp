#include "media/XmlBreakoutBoxParser.h"

#include "media/CardDigitalVideo.h"

namespace {

enum RootId : int { RootRoot = 1, RootBox, RootStatus };
enum BoxId : int { BoxBox = 1, BoxStatus };

const XmlTag c_rootContent[] = {
    { "root", RootRoot },
    { "breakoutBox", RootBox },
    { "plzavb", RootBox },
    { "status", RootStatus },
    { "", 0 },
};

const XmlTag c_boxContent[] = {
    { "breakoutBox", BoxBox },
    { "plzavb", BoxBox },
    { "status", BoxStatus },
    { "", 0 },
};

const XmlTag c_statusContent[] = {
    { "status", XmlBreakoutBoxParser::Status },
    { "version", XmlBreakoutBoxParser::Version },
    { "serialNo", XmlBreakoutBoxParser::SerialNumber },
    { "serialNumber", XmlBreakoutBoxParser::SerialNumber },
    { "macAddress", XmlBreakoutBoxParser::MacAddress },
    { "inputInfo", XmlBreakoutBoxParser::InputInfo },
    { "streamInfo", XmlBreakoutBoxParser::StreamInfo },
    { "type", XmlBreakoutBoxParser::Type },
    { "", 0 },
};

const char* firstAttribute(const XmlToken* token)
{
    return token->attributes.count > 0 ? token->attributes.value : "";
}

} // namespace

XmlBreakoutBoxParser::XmlBreakoutBoxParser(CardDigitalVideo* card)
    : m_card(card)
{
}

void XmlBreakoutBoxParser::parseRoot(XmlToken* token)
{
    for (;;) {
        getTag(token);
        if (error())
            return;
        if (token->kind == XmlToken::End) {
            ++m_closedTags;
            return;
        }
        const int id = lookupTag(c_rootContent, token->name);
        if (id == RootBox)
            parseBreakoutBox(token);
        else if (id != RootStatus)
            return;
        if (error())
            return;
    }
}

void XmlBreakoutBoxParser::parseBreakoutBox(XmlToken* token)
{
    for (;;) {
        getTag(token);
        if (error())
            return;
        if (token->kind == XmlToken::Start) {
            if (lookupTag(c_boxContent, token->name) == BoxStatus)
                parseStatus(token);
        } else {
            ++m_closedTags;
            if (lookupTag(c_boxContent, token->name) == BoxBox)
                return;
        }
        if (error())
            return;
    }
}

void XmlBreakoutBoxParser::parseStatus(XmlToken* token)
{
    bool changed = false;
    for (;;) {
        getTag(token);
        if (error())
            return;
        if (token->kind == XmlToken::Start)
            continue;
        ++m_closedTags;
        const int id = lookupTag(c_statusContent, token->name);
        if (id == Status) {
            if (changed && m_card != nullptr)
                m_card->updateSetupInfo();
            return;
        }
        if (m_card != nullptr && m_card->statusElement(id, token->name, token->payload, firstAttribute(token)))
            changed = true;
    }
}
