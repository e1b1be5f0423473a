#include "smartcard/SmartCardManager.h"

#include "kv/KvSystemCallProxyInterface.h"
#include "smartcard/SmartCardHandler.h"
#include "smartcard/SmartCardStatusInterface.h"

#include <string>

namespace {

void runService(const char* action)
{
    // Under a system root the proxy records the command instead of running it.
    const std::string command = std::string(SmartCardManager::c_serviceScript) + action;
    KvSystemCallProxyInterface::getInstance()->systemCall(command.c_str(), false, SmartCardManager::c_serviceSeconds);
}

} // namespace

SmartCardManager::SmartCardManager(SmartCardStatusInterface* owner)
    : m_owner(owner)
{
}

SmartCardManager::~SmartCardManager()
{
    enable(false);
}

void SmartCardManager::enable(bool on)
{
    if (on) {
        runService("start");
        m_handler.reset();
        m_handler = std::make_unique<SmartCardHandler>();
        return;
    }
    runService("stop");
    m_handler.reset();
    if (m_owner) {
        m_owner->setReaderStatus(false, "");
        m_owner->setCardStatus(false, "");
    }
}
