// The board types of the i.MX panels: the kernel reports the board's name in
// "/proc/qel_board_id/name", and its row in this one table is the board type
// (0 to 16) from which every board capability follows. 17 stands for a name
// that is not in the table, or not read yet.
#pragma once

class IMXBoardTable {
public:
    static constexpr int c_count = 17;
    static constexpr int c_unknown = 17;

    // The board name of a type; null outside 0 .. 16.
    static const char* name(int type);
    // The type of an exactly matching name; c_unknown when none matches.
    static int typeOf(const char* name);
};
