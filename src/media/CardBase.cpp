#include "media/CardBase.h"

#include "command/CommandFields.h"
#include "media/CardManager.h"
#include "xml/XmlParser.h"

#include <cctype>
#include <cstring>

namespace {

const XmlTag c_commandTable[] = {
    { "input", CardBase::Input },
    { "sharpness", CardBase::Sharpness },
    { "interlace", CardBase::Interlace },
    { "syncongreen", CardBase::SyncOnGreen },
    { "resolution", CardBase::Resolution },
    { "?resolution", CardBase::QueryResolution },
    { "?input", CardBase::QueryInput },
    { "start", CardBase::Start },
    { "play", CardBase::Start },
    { "stop", CardBase::Stop },
    { "?stream", CardBase::QueryStream },
    { "snapshot", CardBase::Snapshot },
    { "?snapshot", CardBase::QuerySnapshot },
    { "reboot", CardBase::Reboot },
    { "server", CardBase::Server },
    { "url", CardBase::Url },
    { "videomode", CardBase::VideoMode },
    { "audiovideoenable", CardBase::AudioVideoEnable },
    { "videoinput", CardBase::VideoInput },
    { "querystatus", CardBase::QueryStatus },
    { "", 0 },
};

const XmlTag c_inputTable[] = {
    { "composite", 1 },
    { "svideo", 4 },
    { "rgb", 5 },
    { "component", 6 },
    { "dvi", 7 },
    { "", 0 },
};

} // namespace

CardBase::CardBase(uint8_t slot, CardManager* manager)
    : m_manager(manager)
    , m_slot(slot)
{
}

GfString CardBase::getMessage()
{
    GfString message;
    message.swap(m_message);
    return message;
}

int CardBase::lookupCommand(const char* key)
{
    return XmlParser::lookupTag(c_commandTable, key);
}

int CardBase::lookupInput(const char* name)
{
    return XmlParser::lookupTag(c_inputTable, name);
}

GfString CardBase::lowerCommand(const char* text)
{
    GfString out;
    if (text == nullptr)
        return out;
    const size_t length = strnlen(text, c_commandBytes);
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))));
    return out;
}

bool CardBase::processParameters(const char* text)
{
    const GfString work = lowerCommand(text);
    const char* cursor = work.c_str();
    char key[c_cmdMaxText + 1];
    char value[c_cmdMaxText + 1];
    bool result = false;
    while (*cursor != '\0') {
        cmdParseString(key, cursor, '=');
        cmdParseString(value, cursor, ',');
        const int id = lookupCommand(key);
        if (id == Unknown)
            break;
        if (executeCommand(id, value) != 0)
            result = true;
    }
    return result;
}
