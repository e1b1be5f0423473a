#include "telnet/TelnetHost.h"

#include "kv/kvTask.h"

void TelnetHost::pauseBeforeRestart()
{
    kvTaskDelay(1000);
}
