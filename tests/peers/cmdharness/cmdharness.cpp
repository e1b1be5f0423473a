// Reads panel commands from standard input, one a line ("text" on port 1, or
// "port:text"), runs each through the parser and prints every delivery:
//   E port address id fields        (whole element)
//   S port address state id fields  (one state; 32767 every state)
//   P id fields                     (the panel: pages, popups, keyboards)
//   U popup id fields               (one popup's properties; every name is one)
// and "not found" for a command no group takes.
#include "command/CommandDescription.h"
#include "command/CommandPage.h"
#include "command/CommandParser.h"
#include "command/CommandReceiver.h"
#include "command/PanelCommandReceiver.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

class PrintingReceiver : public CommandReceiver, public PanelCommandReceiver {
public:
    bool delivered = false;
    void executeCommand(uint16_t port, uint16_t address, CommandData& data) override
    {
        delivered = true;
        std::printf("E %u %u %s\n", port, address, cmdDescribe(data).c_str());
    }
    void executeStateCommand(uint16_t port, uint16_t address, int state, CommandData& data) override
    {
        delivered = true;
        std::printf("S %u %u %d %s\n", port, address, state, cmdDescribe(data).c_str());
    }
    void executeCommand(CommandData& data) override { std::printf("P %s\n", cmdDescribe(data).c_str()); }
    bool executePopupCommand(const char* popup, CommandData& data) override
    {
        std::printf("U %s %s\n", popup, cmdDescribe(data).c_str());
        return true;
    }
};

class NotFoundProbe : public CommandGroup {
public:
    bool hit = false;
    int parseCommand(uint16_t, uint32_t, char*, std::size_t) override
    {
        hit = true;
        return 1;
    }
};

} // namespace

int main()
{
    PrintingReceiver receiver;
    CommandParser parser(&receiver, false);
    parser.setGroup(CommandParser::PageGroup, std::make_unique<CommandPage>(receiver));
    auto probe = std::make_unique<NotFoundProbe>();
    NotFoundProbe* notFound = probe.get();
    parser.setGroup(CommandParser::ListGroup, std::move(probe));
    std::string line;
    while (std::getline(std::cin, line)) {
        uint16_t port = 1;
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && colon > 0 && line.find_first_not_of("0123456789") == colon) {
            port = static_cast<uint16_t>(std::stoul(line.substr(0, colon)));
            line.erase(0, colon + 1);
        }
        notFound->hit = false;
        parser.command(port, line.data(), line.size());
        parser.drain();
        if (notFound->hit)
            std::printf("not found\n");
        std::printf(".\n");
        std::fflush(stdout);
    }
    return 0;
}
