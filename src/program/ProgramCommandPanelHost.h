// The panel group's host in the program: the platform host of the command
// language with what only layers above it can do, the input manager's
// socket-touch server ("^SKT") and the setup pages' element texts of the
// network summary ("?PIF").
#pragma once

#include "command/CommandPanelPlatform.h"

class ProgramCommandPanelHost : public CommandPanelPlatform {
public:
    void startSocketTouchServer(uint16_t port) override;
    void stopSocketTouchServer() override;
    std::string networkInformation() override;
};
