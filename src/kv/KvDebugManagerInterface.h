// The link of the program's logging to an outside debug manager process over
// two named pipes under "/opt/tools/pipes/". Log lines go to the shared data
// pipe "debug_data_pipe" once the debug manager has asked for them; commands
// come in on the instance's own control pipe "debug_control_pipe_<name>",
// read by the thread "KvDebug": start or stop the forwarding (a control frame
// for a name beginning with "KvDeb", value not 0 or 0), or set the level of any
// log-core logger by name.
//
// Frames, both ways: ':' (0x3A), a sequence number (the sender adds 1 before
// every frame it sends, so its first frame carries 1), a type (1 log line,
// 2 control), a payload length n and n payload bytes. A log payload is the
// line without terminator, cut to the 251 bytes a frame can carry; a control
// payload is a value byte and the logger name.
//
// The pipes are FIFOs of mode 0600 opened read-write and non-blocking: opening
// never waits for the other side, a full data pipe drops the frame, and only
// the program's own user can command it.
#pragma once

#include "kv/CKvThread.h"
#include "kv/KvLockPtr.h"
#include "kv/KvMutex.h"
#include "kv/KvUniqueFd.h"

#include <atomic>
#include <cstdint>
#include <string>

class KvDebugManagerInterface : public CKvThread {
public:
    // name: the instance name (at most 32 characters; null = the caller's thread id).
    explicit KvDebugManagerInterface(const char* name);
    ~KvDebugManagerInterface() override;

    // Sends a log frame while forwarding is on; otherwise returns the length.
    // -1 for lines longer than 512 characters.
    int sendLogLine(const char* line);
    int sendControl(const char* name, uint8_t value);
    // Writes one frame to the data pipe; the write's result, -1 when the pipe
    // cannot be opened.
    int sendMsg(const uint8_t* frame, uint8_t length);

    int openPipe(const char* path);
    void closePipe();
    // Waits up to seconds for the control pipe and reads what came.
    void receiveData(long seconds);
    // Takes the next complete frame out of the receive buffer into frame (at
    // least 259 bytes); its length, or -1 when no frame is complete.
    int parseData(uint8_t* frame);

    bool started() const { return m_started.load(); }
    const char* name() const { return m_name.c_str(); }

protected:
    void run() override;
    void onStopRequest() override;

private:
    int sendFrame(uint8_t type, const uint8_t* payload, size_t length);
    void handleFrame(const uint8_t* frame, int length);

    std::atomic<bool> m_started { false };
    std::string m_name;
    std::string m_dataPath;
    std::string m_controlPath;
    KvUniqueFd m_dataFd; // under m_mutex
    KvUniqueFd m_controlFd; // the KvDebug thread's alone
    KvUniqueFd m_wakeFd; // stop() wakes the wait with it
    uint8_t m_buffer[1024] = {};
    uint16_t m_fill = 0;
    KvMutexPtr m_mutex;
    uint8_t m_sequence = 0; // under m_mutex
    KvLogger* m_debugLogger;
};
