// What the setup interface asks of single page managers of the platform.
#include "setup/IMXSetup.h"

#include "setup/SetupBluetooth.h"
#include "setup/SetupCache.h"

void IMXSetup::setupApiUpdateCache(int address)
{
    if (auto* cache = dynamic_cast<SetupCache*>(m_pages[static_cast<size_t>(SetupPageId::Cache)].get()))
        cache->updateCache(address < 0 ? 0 : static_cast<uint32_t>(address));
}

unsigned IMXSetup::setupApiGetMaxCacheSize()
{
    auto* cache = dynamic_cast<SetupCache*>(m_pages[static_cast<size_t>(SetupPageId::Cache)].get());
    return cache ? cache->maxSizeMb() : 0;
}

void IMXSetup::setupApiSetBluetoothPin(const char* pin)
{
    if (auto* bluetooth = dynamic_cast<SetupBluetooth*>(m_pages[static_cast<size_t>(SetupPageId::Bluetooth)].get()))
        bluetooth->setPin(pin ? pin : "");
}
