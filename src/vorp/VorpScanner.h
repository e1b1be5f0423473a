// Listens for the masters' blinks on UDP (the `masterPort` setting, 1319 by
// default) on a thread of its own, "VorpScannerThread", independent of the
// protocol stack, and posts every accepted blink to the event loop as a
// ScanEvent, so that the network setup can list the masters present.
//
// The socket shares its port with the IP transport's (both set
// SO_REUSEADDR), and joins the transport's multicast group on the wired
// interface, so blinks reach it whatever mode the link is in. It never
// answers and never touches the stack.
//
// start and stop run on the caller's thread (the event loop); stop wakes
// the loop at once and blocks until it has ended. Blinks without
// extended information are ignored while m_knownOnly is set (every run
// sets it).
#pragma once

#include "base/NamedThread.h"
#include "kv/KvUniqueFd.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class VorpPanelServices;
struct KvLogger;

class VorpScanner {
public:
    static constexpr const char* c_threadName = "VorpScannerThread";
    static constexpr int c_pollMs = 1000;
    static constexpr uint16_t c_defaultPort = 1319;

    explicit VorpScanner(VorpPanelServices& services);
    ~VorpScanner();
    VorpScanner(const VorpScanner&) = delete;
    VorpScanner& operator=(const VorpScanner&) = delete;

    void start();
    void stop();
    bool isRunning() const { return m_running.load(); }
    bool hasThread() const { return m_thread.started(); }
    void setKnownOnly(bool knownOnly) { m_knownOnly.store(knownOnly); }

    // One datagram from a sender (network order), as the loop handles it.
    void handleDatagram(const uint8_t* bytes, size_t size, uint32_t sender);

private:
    void run();
    int openSocket(uint16_t port);

    VorpPanelServices& m_services;
    KvLogger* m_log;
    std::atomic<bool> m_running { false };
    NamedThread m_thread;
    std::atomic<bool> m_knownOnly { true };
    // Written by stop, so the loop need not wait out its poll.
    KvUniqueFd m_wake;
};
