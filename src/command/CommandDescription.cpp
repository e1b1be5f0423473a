/*
 * Renders a command block as one line of text that starts with its id. Two id ranges are
 * recognised directly; for the others CommandButton::recordKind tells which record type the block
 * holds, and the matching fields are appended. The id therefore has to agree with the record that
 * was filled in, because the record is read purely on its word. Two helpers turn zero-terminated
 * wide text and runs of 16-bit words into strings.
 */
#include "command/CommandDescription.h"

#include "command/CommandButton.h"
#include "event/CommandData.h"

#include <cstdio>

namespace {

// Expects a 0 at the end of the text. Characters from 128 up are shown as '?', so different texts
// can give the same line.
std::string wide(const uint32_t* text)
{
    std::string out;
    for (; *text; ++text)
        out += *text < 128 ? static_cast<char>(*text) : '?';
    return out;
}

std::string numbers(const uint16_t* values, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? "," : "") + std::to_string(values[i]);
    return out;
}

} // namespace

std::string cmdDescribe(const CommandData& data)
{
    using K = CommandButton::RecordKind;
    std::string out = "id=" + std::to_string(data.id);
    // These ranges return before recordKind is asked, so a change to its answer for ids 112 to 139
    // has no effect here.
    if (data.id >= 112 && data.id <= 130) { // the panel's pages, popups and keyboards
        const CmdPageRecord& r = data.record<CmdPageRecord>();
        return out + " first=" + r.first + " second=" + r.second + " " + std::to_string(r.value1) + ","
            + std::to_string(r.value2);
    }
    if (data.id >= 131 && data.id <= 139) // a popup's properties
        return out + " " + numbers(data.record<CmdWordsRecord>().values, 2);
    switch (CommandButton::recordKind(data.id)) {
    case K::Text:
        return out + " text=" + data.record<CmdTextRecord>().text;
    case K::Wide:
        return out + " wide=" + wide(data.record<CmdWideRecord>().text);
    case K::Words1:
        return out + " " + numbers(data.record<CmdWordsRecord>().values, 1);
    case K::Words2:
        return out + " " + numbers(data.record<CmdWordsRecord>().values, 2);
    case K::Words3:
        return out + " " + numbers(data.record<CmdWordsRecord>().values, 3);
    case K::Words4:
        return out + " " + numbers(data.record<CmdWordsRecord>().values, 4);
    case K::U32: {
        char hex[16];
        // Eight digits with leading zeros: 255 prints as #000000FF. With the '#' and the NUL that
        // takes 10 of the 16 bytes.
        std::snprintf(hex, sizeof(hex), "#%08X", data.record<CmdU32Record>().value);
        return out + " " + hex;
    }
    case K::Long:
        return out + " " + std::to_string(data.record<CmdLongRecord>().value);
    case K::Signed:
        return out + " " + std::to_string(data.record<CmdSignedRecord>().value);
    case K::Justify: {
        const CmdJustifyRecord& r = data.record<CmdJustifyRecord>();
        // x and y are stored unsigned but can hold negative offsets; the cast prints 65533 as -3.
        return out + " " + numbers(&r.justification, 1) + "," + std::to_string(static_cast<int16_t>(r.x)) + ","
            + std::to_string(static_cast<int16_t>(r.y));
    }
    case K::List: {
        const CmdListRecord& r = data.record<CmdListRecord>();
        return out + " [" + numbers(r.values, r.count) + "]";
    }
    case K::Copy: {
        const CmdCopyRecord& r = data.record<CmdCopyRecord>();
        // Reads three 16-bit words in a row starting at port, so the record's layout from there on
        // matters to this line.
        out += " from=" + numbers(&r.port, 3) + " codes=";
        // Relies on the 0 that parseTwoLetterCode puts behind the last code. Each word is split
        // into its two letters, 0x424D giving "BM", and the look at c[1] avoids a comma after the
        // last one.
        for (const uint16_t* c = r.codes; *c; ++c)
            out += std::string(1, static_cast<char>(*c >> 8)) + static_cast<char>(*c & 0xFF) + (c[1] ? "," : "");
        return out;
    }
    case K::Annotation: {
        const CmdAnnotationRecord& r = data.record<CmdAnnotationRecord>();
        // Ids of this kind share one record but use different members, so the id decides what is
        // printed.
        if (data.id == 269)
            return out + " text=" + r.text;
        if (data.id == 266)
            return out + " " + std::to_string(r.colour);
        return out + " value=" + std::to_string(r.value) + " sides=" + std::to_string(r.sides);
    }
    case K::AnnotationQuery: {
        const CmdAnnotationQueryRecord& r = data.record<CmdAnnotationQueryRecord>();
        return out + " port=" + std::to_string(r.port) + " keyword=" + std::to_string(r.keyword);
    }
    case K::Subpage: {
        const CmdSubpageRecord& r = data.record<CmdSubpageRecord>();
        return out + " name=" + r.name + " second=" + r.second + " third=" + r.third + " " + std::to_string(r.position)
            + "," + std::to_string(r.time) + " byte=" + std::to_string(r.byte) + " [" + numbers(r.values, 4) + "]";
    }
    case K::PageFlip: {
        const CmdPageFlipRecord& r = data.record<CmdPageFlipRecord>();
        return out + " action=" + r.action + " page=" + r.page + " third=" + r.third + " " + std::to_string(r.first)
            + "," + std::to_string(r.second);
    }
    case K::ListJump: {
        const CmdListJumpRecord& r = data.record<CmdListJumpRecord>();
        return out + " column=" + std::to_string(r.column) + " char=" + std::string(1, static_cast<char>(r.character));
    }
    case K::ListFilter: {
        const CmdListFilterRecord& r = data.record<CmdListFilterRecord>();
        // A non-zero encoding means the filter text is in the wide member, otherwise it is in the
        // plain one.
        return out + " column=" + std::to_string(r.column) + " encoding=" + std::to_string(r.encoding)
            + (r.encoding ? " wide=" + wide(r.wide) : std::string(" text=") + r.text);
    }
    case K::MediaSource:
        return out + " name=" + data.record<CmdMediaSourceRecord>().name;
    // With no fields to show, the line is just the id.
    case K::None:
    case K::Unknown:
        break;
    }
    return out;
}
