// The list-data command group, the last one the parser offers a command to:
// "^LDN", "^LDA", "^LDL", "^LDR", "^LDC", "^LDD" and "^LDT" build and edit the
// data tables that list and grid boxes show. Each command is read into one or
// more blocks (ListDataCommand) and every block goes to the table manager for
// the table of its port and address. Missing tables, keys and columns are the
// manager's to ignore.
//
// Used on the parser thread only.
#pragma once

#include "command/CommandGroup.h"

#include <cstddef>
#include <cstdint>

class TableManager;
struct ListCommandData;

class CommandList : public CommandGroup {
public:
    // tables: the manager the blocks go to (not owned).
    explicit CommandList(TableManager* tables);

    int parseCommand(uint16_t port, uint32_t key, char* text, std::size_t length) override;

    void sendListCommand(uint16_t port, uint32_t address, const ListCommandData& data);

private:
    TableManager* m_tables;
};
