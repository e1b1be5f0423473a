#include "bluetooth/BtDbusCall.h"

#include "base/Logger.h"

void btdbus::dropMalformed(const char* where, const DBus::Error& error)
{
    Logger::Instance()->Print("%s:: malformed signal dropped: %s\n", where, error.what());
}
