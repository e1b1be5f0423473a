// A step every message taken from a KvMsgQueue passes through, in the order
// the filters were added. The filter owns the message it is given: it returns
// it, another message, or null (having kept or deleted the one it got). It runs
// on the taking thread under the queue's mutex, which is recursive, so it may
// use the queue's own operations.
#pragma once

class KvMsg;
class KvMsgQueue;

class KvMsgFilter {
public:
    virtual ~KvMsgFilter() = default;
    virtual KvMsg* filter(KvMsgQueue* queue, KvMsg* msg) = 0;
};
