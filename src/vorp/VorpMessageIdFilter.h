// The device queue's filter: it lets every message the stack takes pass
// unchanged, and knows how to match a queued message with the master's
// acknowledgement by message id.
#pragma once

#include "kv/KvMsgFilter.h"

#include <cstdint>

class VorpMessageIdFilter : public KvMsgFilter {
public:
    KvMsg* filter(KvMsgQueue* queue, KvMsg* msg) override;

    // Whether the message's id (frame bytes 18 and 19) is id.
    static bool compareMsgId(const KvMsg* msg, uint16_t id);
    // Deletes every queued message with that id and any empty entry, keeping
    // the order of the rest; returns how many messages went. The caller keeps
    // every other user of the queue out meanwhile.
    static int removeAcknowledged(uint16_t id, KvMsgQueue& queue);
};
