// The console's IP and DNS dialogs of one session: they show the running and
// stored settings of an interface and the resolver, and change them only
// after a final yes; every typed address is checked before anything is
// written, and the setup pages hear of what was written. They talk through
// the session that owns them (its socket, line reader and passcode check)
// and run on its thread.
#pragma once

#include "core/ServiceRef.h"

class SetupInterface;
class TelnetSession;

class TelnetNetworkDialogs {
public:
    TelnetNetworkDialogs(TelnetSession& session, ServiceRef<SetupInterface> setup);
    TelnetNetworkDialogs(const TelnetNetworkDialogs&) = delete;
    TelnetNetworkDialogs& operator=(const TelnetNetworkDialogs&) = delete;

    // Each returns 1: the dialog answers its own errors.
    int getIp();
    int setIp();
    int getDns();
    int setDns();

    // 0 for four dotted numbers of 0 to 255 at the start of text, -1 otherwise.
    static int validateIp(const char* text, bool allowEmpty);

private:
    // >0 with the interface's name filled (up to 255 characters), 0 for an
    // invalid choice.
    int selectInterface(char* name);

    TelnetSession& m_session;
    ServiceRef<SetupInterface> m_setup;
};
