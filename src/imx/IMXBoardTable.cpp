#include "imx/IMXBoardTable.h"

#include <cstring>

namespace {

// Wall panels with the serial sensor link (19", 19" short, 13", 10" and the
// 5" portrait panel; "R" the rotatable ones), then the second-generation
// panels (13", 10", 5"; "L" with LEDs, "LL" the lift panels).
constexpr const char* c_names[IMXBoardTable::c_count] = {
    "ZP-W19",
    "ZP-W19R",
    "ZP-W19S",
    "ZP-W19SR",
    "ZP-W13",
    "ZP-W13R",
    "ZP-W10",
    "ZP-T10",
    "ZP-P05",
    "ZT-13",
    "ZT-13L",
    "ZT-13LL",
    "ZT-10",
    "ZT-10L",
    "ZT-10LL",
    "ZT-05",
    "ZT-05L",
};

} // namespace

const char* IMXBoardTable::name(int type)
{
    return type >= 0 && type < c_count ? c_names[type] : nullptr;
}

int IMXBoardTable::typeOf(const char* name)
{
    if (!name)
        return c_unknown;
    for (int type = 0; type < c_count; ++type)
        if (std::strcmp(c_names[type], name) == 0)
            return type;
    return c_unknown;
}
