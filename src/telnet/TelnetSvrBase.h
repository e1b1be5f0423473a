// What a session knows of its server: where it reports the end of its
// connection, and the host services of the console.
#pragma once

class TelnetHost;

class TelnetSvrBase {
public:
    virtual ~TelnetSvrBase() = default;
    virtual void connectionLost(int index, int socket) = 0;
    virtual TelnetHost* host() = 0;
};
