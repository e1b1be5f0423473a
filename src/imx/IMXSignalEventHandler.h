// The panel's answer to SIGINT and SIGTERM: it takes the panel off the
// control link (USB and Ethernet transports), disconnects the SIP gateway,
// stops the media streams, writes the statistics to the log and then ends
// the event loop with its name as the reason, so that the program leaves
// through its normal end. It runs on SignalHandler's dispatch thread.
#pragma once

#include "phal/SignalEventHandler.h"

class IMXSignalServices;

class IMXSignalEventHandler : public SignalEventHandler {
public:
    static constexpr long c_settleMs = 100;

    IMXSignalEventHandler(const char* name, IMXSignalServices& services);

    int handleSignal(int signum) override;

private:
    IMXSignalServices& m_services;
};
