// Smart cards (PIV identity cards) in USB readers, through the PC/SC daemon
// pcscd. The manager belongs to the page that switches the readers on and
// off: on starts the daemon's service and a SmartCardHandler, the thread
// that follows readers and cards and posts each change as a SmartCardEvent
// to the application's event queue; off stops both and tells the page that
// no reader and no card are there.
#pragma once

#include <memory>

class SmartCardHandler;
class SmartCardStatusInterface;

class SmartCardManager {
public:
    static constexpr const char* c_serviceScript = "/etc/rc.d/init.d/pcscd ";
    static constexpr long c_serviceSeconds = 30;

    explicit SmartCardManager(SmartCardStatusInterface* owner);
    virtual ~SmartCardManager();
    SmartCardManager(const SmartCardManager&) = delete;
    SmartCardManager& operator=(const SmartCardManager&) = delete;

    void enable(bool on);
    bool isEnabled() const { return m_handler != nullptr; }

private:
    SmartCardStatusInterface* m_owner;
    std::unique_ptr<SmartCardHandler> m_handler;
};
