// The one link of the program to the system-call helper process, which runs
// the privileged commands (interfaces up and down, the Wi-Fi link, keymaps,
// archives, shell lines of the platform and the setup pages) on its behalf.
//
// A request is written whole into the helper's FIFO "/opt/tools/SystemCallProxy";
// a descriptor that goes with it (the output of a no-shell command) is passed
// first over the helper's datagram socket "/opt/tools/SystemCallDomainSocket";
// the answer is read from "/opt/tools/SystemCallAck", which this side creates.
// One exchange at a time: a lock covers descriptor, request, answer and the
// native fallback. When the helper is not there (no FIFO, or nobody reading
// it within a short grace) the request's own native execution runs instead.
//
// Answers are not matched to requests (the helper promises nothing about the
// request type an answer names): answers already waiting when a request is
// written are late ones and dropped; the first answer read after it is its own.
// Waits are bounded: no open, write or read here blocks without a limit.
//
// What the exchange reports (the fallback, short reads, time-outs, the socket)
// goes to standard output; refused arguments go to the log.
//
// All waits are scaled by kvTimeScale.h. Arguments from outside (interface,
// keymap and archive names, radio codes) are checked or quoted here; shell
// lines passed to systemCall must quote theirs (kvShellQuote.h).
#pragma once

#include "kv/KvLockPtr.h"

#include <cstdint>
#include <sys/types.h>

class SystemCallProxyMessage;
struct KvMutex;

class KvSystemCallProxyInterface {
public:
    static constexpr const char* c_requestPipe = "/opt/tools/SystemCallProxy";
    static constexpr const char* c_ackPipe = "/opt/tools/SystemCallAck";
    static constexpr const char* c_domainSocket = "/opt/tools/SystemCallDomainSocket";
    static constexpr long c_defaultLimitSeconds = 30;

    static KvSystemCallProxyInterface* getInstance();

    // Sends one request and, when it wants an answer, waits up to
    // timeoutSeconds for it (0 or less: as long as the helper is there).
    // Returns the answer's error code; 0 for a request without answer that
    // was written whole; the native result when there is no helper; -1 for a
    // null message, a request longer than 1024 bytes, a short write or a
    // failed wait.
    int sendProxyMsg(SystemCallProxyMessage* msg, long timeoutSeconds);

    // The requests. Each returns sendProxyMsg's result, or -1 (nothing sent)
    // for an interface name that is not one (1 to 15 of [A-Za-z0-9_.:-], not
    // starting with '-'), a radio code whose first 6 characters (the rest is
    // cut) are not 1 to 6 letters or digits,
    // or a missing keymap or archive argument.
    int ifUp(const char* interfaceName);
    int ifDown(const char* interfaceName);
    int ifRestart(const char* interfaceName);
    int wirelessRestartLink();
    int loadkeys(const char* keymap);
    int radio(const char* code, const char* interfaceName);
    int miniunzip(const char* archive);
    int roamingOff(const char* interfaceName);
    int roamingOnBG(const char* interfaceName);
    int roamingOnA(const char* interfaceName);
    // A shell line; with wait the answer is awaited up to timeoutSeconds,
    // without it the helper runs the line in the background.
    int systemCall(const char* command, bool wait, long timeoutSeconds);
    // kvSystemCall (command, timeoutSeconds, outputFd) in the helper; the
    // answer is awaited up to timeoutSeconds + 3 (without limit for 0).
    // Without wait nothing is sent and the result is -1.
    int systemCallNoShell(const char* command, int timeoutSeconds, int outputFd, bool wait);

    // Channel operations.
    int openAckPipe();
    void closeAckPipe();
    // Waits for one answer to any request; its error code or -1.
    int waitForAck(long timeoutSeconds);
    int openDomainSocket();
    int sendFd(int fd);

private:
    KvSystemCallProxyInterface();
    ~KvSystemCallProxyInterface();

    int openRequestPipe();
    bool helperListening() const;
    int writeRequest(int fd, uint32_t length);
    int waitForAnswer(long timeoutSeconds);
    // Opens the answer FIFO anew when it is not open or was replaced.
    bool ensureAckPipe();
    bool ackPipeCurrent() const;
    // Reads one message from the answer FIFO within the deadline: 1 read,
    // 0 nothing came, -1 broken message (reported).
    int readMessage(int64_t deadlineMs, uint32_t& type, uint32_t& length);
    void dropLateAnswers();
    int nativeFallback(SystemCallProxyMessage* msg, int error);
    int roaming(uint32_t mode, const char* interfaceName, const char* caller);

    // Builds a request of type M from args and sends it with the usual limit.
    template <class M, class... Args> int request(Args... args)
    {
        M msg(args...);
        return sendProxyMsg(&msg, c_defaultLimitSeconds);
    }

    int m_ackFd = -1;
    dev_t m_ackDev = 0;
    ino_t m_ackIno = 0;
    int m_socketFd = -1;
    uint8_t m_ackBuffer[1024];
    uint8_t m_sendBuffer[1024];
    KvMutexPtr m_mutex;
};
