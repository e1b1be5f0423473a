// The console's command list: the rows of the command table that this
// session could run, under a heading that shows whether msg on is.
#include "telnet/TelnetSession.h"

#include "kv/kvFd.h"

void TelnetSession::help()
{
    int fd = socket();
    kvFdPrintf(fd, "\r\n----- Help -----       (Extended diag messages are %s)\r\n", isMsgOn() == 1 ? "ON" : "OFF");
    telnetWriteHelp(commands(), *this, m_superuser, [fd](const char* text) { kvFdPrintf(fd, "%s", text); });
}
