// A message of the setup pages' periodic system check: which check to run.
// The setup timer posts the same long-lived messages (autoDelete false) again
// and again; the queued mark keeps one from being posted a second time while
// it still waits, so a slow check never piles up copies behind it.
#pragma once

#include "kv/KvMsg.h"

#include <atomic>
#include <cstdint>

class periodicCheckMsg : public KvMsg {
public:
    enum Type : uint32_t { SensorCheck = 1, NetworkCheck = 2, WiFiLinkStatus = 3, WiFiRestart = 4 };

    periodicCheckMsg(uint32_t type, bool autoDelete);

    uint32_t type;
    // The receiving thread deletes the message after handling it.
    bool autoDelete;

    // True when the message was not queued and is marked queued now.
    bool markQueued() { return !m_queued.exchange(true); }
    void markTaken() { m_queued.store(false); }

private:
    std::atomic<bool> m_queued { false };
};
