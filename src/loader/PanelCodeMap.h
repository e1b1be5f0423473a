// The two-letter codes of page files: buttons and states name their elements
// by two lower-case letters, so a code is looked up by a direct index into a
// 676-cell map instead of a table scan. Only the first two characters of a tag
// name count: "button" is read as the code bu, "stateRegular" as st. A name
// whose first two characters are not both lower-case letters has id 0.
#pragma once

#include "xml/XmlTag.h"

#include <cstdint>

// The ids of the button codes that readers give a meaning of their own, and
// the geometry codes that the scale factors apply to.
namespace PanelButtonCode {
enum : int { Bu = 1, Lt = 2, Tp = 3, Wt = 4, Ht = 5, Sr = 36, Vp = 64, Ft = 95, St = 99 };
}

// The state element itself in the state-code table.
namespace PanelStateCode {
enum : int { Sr = 1 };
}

class PanelCodeMap {
public:
    static constexpr int c_Size = 26 * 26;
    // Button codes (ids 1 to 108; ar stands twice) and state codes (ids 1 to 35).
    static const XmlTag c_ButtonCodeTable[];
    static const XmlTag c_StateCodeTable[];

    // Every row of the table in order sets the cell of its code, so a later
    // row wins. Rows whose name is no two-letter code are left out.
    explicit PanelCodeMap(const XmlTag* table);

    int lookup(const char* name) const
    {
        int index = codeIndex(name);
        return index < 0 ? 0 : m_cells[index];
    }

    // (first − 'a') × 26 + (second − 'a'), or -1.
    static int codeIndex(const char* name)
    {
        if (!name || !isLower(name[0]) || !isLower(name[1]))
            return -1;
        return (name[0] - 'a') * 26 + (name[1] - 'a');
    }

private:
    static bool isLower(char c) { return c >= 'a' && c <= 'z'; }

    std::uint8_t m_cells[c_Size] = {};
};
