#include "command/CommandWidgetFields.h"

#include "base/Logger.h"
#include "command/CommandFields.h"
#include "event/CommandData.h"
#include "resources/EffectList.h"

#include <cstring>
#include <strings.h>

namespace {

// A parameter in square brackets: read only when the text goes on.
uint16_t optionalWord(const char*& cursor, uint16_t absent)
{
    return *cursor ? cmdParseWord(cursor) : absent;
}

uint16_t textEffect(const char*& cursor)
{
    char name[CommandData::c_textSize];
    cmdParseString(name, cursor, 0);
    const int32_t number = EffectList::getInstance()->findByName(GfString(name));
    // Delivered all the same: the state then draws its text without an effect.
    if (number == 0 && name[0])
        Logger::Instance()->Log(
            LogCat::Command, LogLevel::Warn, "CommandWidgetFields::read unknown text effect [%s]", name);
    return static_cast<uint16_t>(number);
}

void pageFlip(CmdPageFlipRecord& r, uint32_t id, const char*& cursor)
{
    std::memset(&r, 0, sizeof(r));
    cmdParseString(r.action, cursor, ',');
    if (id == 61 && strncasecmp(r.action, "stanAni", 7) == 0) {
        cmdParseString(r.page, cursor, ',');
        cmdParseString(r.third, cursor, ',');
        r.first = cmdParseWord(cursor);
        r.second = cmdParseWord(cursor);
        return;
    }
    cmdParseString(r.page, cursor, 0);
}

void subpage(CmdSubpageRecord& r, uint32_t id, const char*& cursor)
{
    switch (id) {
    case 96: // show
    case 98: // toggle
        cmdParseString(r.name, cursor, ',');
        r.position = optionalWord(cursor, CommandWidgetFields::c_absent);
        r.time = optionalWord(cursor, CommandWidgetFields::c_absent);
        break;
    case 97: // hide
        cmdParseString(r.name, cursor, ',');
        r.time = optionalWord(cursor, CommandWidgetFields::c_absent);
        break;
    case 99: // reorder mode
        cmdParseString(r.second, cursor, ',');
        r.time = optionalWord(cursor, CommandWidgetFields::c_absent);
        break;
    case 100: // push on release
        r.byte = static_cast<uint8_t>(cmdParseWord(cursor));
        break;
    case 108: // the event ids the viewer reports
        for (uint16_t& value : r.values)
            value = cmdParseWord(cursor);
        break;
    case 110: // scroll-bar offset, where the single-value settings keep theirs
        r.values[0] = cmdParseWord(cursor);
        break;
    case 297: // touch scrolling
        cmdParseString(r.third, cursor, ',');
        break;
    default:
        break;
    }
}

} // namespace

CmdSubpageRecord& CommandWidgetFields::clearSubpage(CommandData& data)
{
    CmdSubpageRecord& r = data.record<CmdSubpageRecord>();
    std::memset(&r, 0, sizeof(r));
    r.position = c_absent;
    r.time = c_absent;
    return r;
}

bool CommandWidgetFields::read(CommandData& data, uint32_t id, const char*& cursor)
{
    switch (id) {
    case 18:
        data.record<CmdWordsRecord>().values[0] = textEffect(cursor);
        return true;
    case 286: {
        CmdMediaSourceRecord& r = data.record<CmdMediaSourceRecord>();
        r.zero[0] = r.zero[1] = 0;
        r.unused = 0;
        cmdParseString(r.name, cursor, 0);
        return true;
    }
    case 61:
    case 63:
        pageFlip(data.record<CmdPageFlipRecord>(), id, cursor);
        return true;
    case 88: {
        CmdListJumpRecord& r = data.record<CmdListJumpRecord>();
        r.column = cmdParseWord(cursor);
        r.character = static_cast<uint8_t>(*cursor);
        return true;
    }
    case 93: {
        CmdListFilterRecord& r = data.record<CmdListFilterRecord>();
        r.encoding = cmdParseWord(cursor);
        r.column = cmdParseWord(cursor);
        if (r.encoding == 0)
            cmdParseString(r.text, cursor, 0);
        else
            cmdParseHexText(r.wide, cursor);
        return true;
    }
    case 96:
    case 97:
    case 98:
    case 99:
    case 100:
    case 108:
    case 110:
    case 297:
        subpage(clearSubpage(data), id, cursor);
        return true;
    default:
        return false;
    }
}
