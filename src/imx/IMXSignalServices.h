// What the panel's answer to SIGINT and SIGTERM asks of the subsystems above
// the platform before the event loop ends: the SIP gateway, the media
// streams and the statistics. The platform's services implement it.
#pragma once

class IMXSignalServices {
public:
    virtual ~IMXSignalServices() = default;

    virtual bool hasSipUserAgent() = 0;
    virtual void sipDisconnect() = 0;
    virtual bool hasMediaManager() = 0;
    virtual void shutdownAllStreams() = 0;
    // Every statistic on the program's output.
    virtual void dumpAllStats() = 0;
};
