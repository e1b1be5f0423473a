// The platform's control link over the program's VORPManager: what
// IMXPHALServices::startControlLink hands back once it has made the manager,
// installed the firmware-transfer handler and started communication. It does
// not own the manager, which lives until the process ends.
#pragma once

#include "imx/IMXControlLink.h"
#include "vorp/VORPManager.h"

class IMXPHALVorpLink : public IMXControlLink {
public:
    explicit IMXPHALVorpLink(VORPManager& manager)
        : m_manager(manager)
    {
    }

    VORPManager* getVorpManager() override { return &m_manager; }
    void setTransportsEnabled(uint32_t mask, bool enabled) override;
    void enableTransports(uint32_t mask, bool enabled) override;
    void restartTransports() override;
    // Valid on the calling thread until its next call.
    const char* getCurrentInterfaceName() override;
    void addPort(uint16_t port, int flag) override;

private:
    VORPManager& m_manager;
};
