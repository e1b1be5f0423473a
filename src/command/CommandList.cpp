#include "command/CommandList.h"

#include "base/Logger.h"
#include "resources/ListDataCommand.h"
#include "resources/TableManager.h"

#include <string_view>
#include <vector>

namespace {

constexpr uint32_t keyOf(const char (&code)[5])
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24)
        | (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16)
        | (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8)
        | static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

constexpr uint32_t c_firstKey = keyOf("^LDA");
// "^LDA" to "^LDT", by the last letter: the seven codes of the group.
constexpr bool c_handled[20] = {
    true, false, true, true, false, false, false, false, false, false, // A-J: A, C, D
    false, true, false, true, false, false, false, true, false, true, // K-T: L, N, R, T
};

} // namespace

CommandList::CommandList(TableManager* tables)
    : m_tables(tables)
{
}

int CommandList::parseCommand(uint16_t port, uint32_t key, char* text, std::size_t length)
{
    if (key < c_firstKey || key - c_firstKey >= std::size(c_handled) || !c_handled[key - c_firstKey])
        return 0;
    if (length < 5 || text[4] != '-')
        return 0;
    std::vector<ListDataCommand::Block> blocks;
    if (!ListDataCommand::parse(port, std::string_view(text, length), blocks))
        return 0;
    for (const ListDataCommand::Block& block : blocks)
        sendListCommand(static_cast<uint16_t>(block.port), block.address, block.data);
    return 1;
}

void CommandList::sendListCommand(uint16_t port, uint32_t address, const ListCommandData& data)
{
    m_tables->handleListCommand(port, address, data);
    Logger::Instance()->Log(LogCat::Command, LogLevel::Diag, "CommandList::sendListCommand Done");
}
