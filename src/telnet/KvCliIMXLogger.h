// The printer of a panel telnet session for the console command registry:
// output goes to the session's socket, answers come from its line reader.
#pragma once

#include "base/TimerInterface.h"
#include "kv/KvCLIPrinter.h"

class IMXTelnetSession;

class KvCliIMXLogger : public KvCLIPrinter, public TimerInterface {
public:
    KvCliIMXLogger(int socket, IMXTelnetSession* session);
    ~KvCliIMXLogger() override;

    int print(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    int read(char* buffer, int size) override;
    // The printer never starts its timer.
    void timerDone(int) override { }

private:
    int m_socket;
    IMXTelnetSession* m_session;
};
