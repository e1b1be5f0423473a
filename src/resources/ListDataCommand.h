// The list-data commands of the panel command language ("^LDN", "^LDA",
// "^LDL", "^LDR", "^LDC", "^LDD", "^LDT"): parse reads one command text into
// the blocks it hands on, each for the table of one port and address, in the
// order the tables must see them ("^LDA" gives its key first, then one cell
// per value). The command language calls parse and hands each block to
// TableManager::handleListCommand; run does both, for callers without one.
//
// Fields are separated by ","; numbers are decimal, or hexadecimal after "#",
// kept to 16 bits; a text form other than 0 writes each character of the
// texts after it as four hexadecimal digits. Texts stop at c_MaxText
// characters, and "|" in them becomes a line break.
#pragma once

#include "resources/ListCommandData.h"

#include <cstdint>
#include <string_view>
#include <vector>

class ListDataCommand {
public:
    static constexpr std::size_t c_MaxText = 999;

    struct Block {
        std::uint32_t port;
        std::uint32_t address;
        ListCommandData data;
    };

    // False for a text that is no list-data command, or whose code is not
    // followed by "-"; the code may be in any letter case.
    static bool parse(std::uint32_t port, std::string_view text, std::vector<Block>& out);
    // parse, then every block to the table manager.
    static bool run(std::uint32_t port, std::string_view text);
};
