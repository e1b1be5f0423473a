// The panel commands that change what the panel keeps: the image cache
// ("^CPR", "^CFE", "^CFS", "^CFSM", "^CEX"), the user codes ("^LPS", "^LPR",
// "^LPC"), the sensor and safe-mode settings, the profiles ("PROF") and the
// factory reset ("^RSS"). Each runs on the command parser's thread and leaves
// the work to the store that owns it; a store or page this panel does not
// have is named in a log line and the command dropped.
#pragma once

#include "ui/panel/PanelServices.h"

#include <cstdint>

class CommandData;
class Passcode;

class PanelStoreCommands {
public:
    // "^RSS" waits this long between restoring the defaults and rebooting.
    static constexpr long c_resetDelayMs = 500;

    // The user codes are the panel's passcode store's; the setup pages and
    // the profiles are the panel's services.
    PanelStoreCommands(Passcode& codes, const PanelServices& services)
        : m_codes(codes)
        , m_services(services)
    {
    }

    // True when the id is one of these commands.
    bool execute(CommandData& data);

private:
    void purgeCache(uint16_t mask);
    void enableFlashCache(bool enable);
    void setFlashCacheSize(uint32_t size, bool largest);
    void setCacheExpire(uint16_t index);
    void addUserCode(const char* code, const char* user);
    void removeUser(const char* user);
    void clearUserCodes();
    void sensorCommand(uint32_t id, uint16_t value);
    void profileCommand(const char* action, const char* name);
    void resetToFactory();

    Passcode& m_codes;
    const PanelServices& m_services;
};
