// The fields of the element commands whose records are their own: the text
// effect by name, the media source, page-flip actions, list jumps and
// filters, and the subpage viewer's commands. The button group reads them
// here by the id it delivers; the %-options reuse the same readers.
#pragma once

#include <cstdint>

class CommandData;
struct CmdSubpageRecord;

class CommandWidgetFields {
public:
    // A position or time the command leaves out.
    static constexpr uint16_t c_absent = 65535;

    // Fills the record of id from the cursor; false for an id read elsewhere.
    static bool read(CommandData& data, uint32_t id, const char*& cursor);
    // The subpage viewer's record, empty, its position and time absent.
    static CmdSubpageRecord& clearSubpage(CommandData& data);
};
