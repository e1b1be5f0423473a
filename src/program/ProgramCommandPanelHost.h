// The panel group's host in the program: the platform host of the command
// language with what only layers above it can do, the input manager's
// socket-touch server ("^SKT"), the setup pages' element texts of the
// network summary ("?PIF") and the Wi-Fi summary ("?WIF"), and the panel's
// own dynamic-image resources for "^RAF" and "^RMF".
#pragma once

#include "command/CommandPanelPlatform.h"

class Panel;

class ProgramCommandPanelHost : public CommandPanelPlatform {
public:
    explicit ProgramCommandPanelHost(Panel& panel);
    bool hasResource(const char* name) override;
    void addResource(const char* name) override;
    void startSocketTouchServer(uint16_t port) override;
    void stopSocketTouchServer() override;
    std::string networkInformation() override;
    // No setup page of this program keeps a Wi-Fi summary: logged, empty.
    std::string wifiInformation() override;

private:
    Panel& m_panel;
};
