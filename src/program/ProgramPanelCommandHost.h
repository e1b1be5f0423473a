// The panel group's host in the program: the platform's host, with the
// panel's own dynamic-image resources for "^RAF" and "^RMF".
#pragma once

#include "command/CommandPanelPlatform.h"

class Panel;

class ProgramPanelCommandHost : public CommandPanelPlatform {
public:
    explicit ProgramPanelCommandHost(Panel& panel);
    bool hasResource(const char* name) override;
    void addResource(const char* name) override;

private:
    Panel& m_panel;
};
