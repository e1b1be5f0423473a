// What a session knows of its server: where it reports the end of its
// connection, the host services of the console, and the waits the
// addresses have earned with wrong passcodes.
#pragma once

class TelnetHost;
class TelnetLoginDelay;

class TelnetSvrBase {
public:
    virtual ~TelnetSvrBase() = default;
    virtual void connectionLost(int index, int socket) = 0;
    virtual TelnetHost* host() = 0;
    // Null: no waits between tries.
    virtual TelnetLoginDelay* loginDelay() { return nullptr; }
};
