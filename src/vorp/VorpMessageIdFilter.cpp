#include "vorp/VorpMessageIdFilter.h"

#include "kv/KvMsg.h"
#include "kv/KvMsgQueue.h"
#include "vorp/VORPmsg.h"
#include "vorp/VorpBytes.h"

#include <vector>

KvMsg* VorpMessageIdFilter::filter(KvMsgQueue*, KvMsg* msg)
{
    return msg;
}

bool VorpMessageIdFilter::compareMsgId(const KvMsg* msg, uint16_t id)
{
    return msg && msg->getLength() >= 3 + VORPmsg::MessageIdOffset + 2 && vorp::messageIdOf(msg) == id;
}

int VorpMessageIdFilter::removeAcknowledged(uint16_t id, KvMsgQueue& queue)
{
    const size_t count = queue.size();
    std::vector<KvMsg*> kept;
    kept.reserve(count);
    int removed = 0;
    for (size_t i = 0; i < count; ++i) {
        KvMsg* msg = queue.getMsg(0);
        if (!msg)
            continue;
        if (compareMsgId(msg, id)) {
            delete msg;
            ++removed;
        } else {
            kept.push_back(msg);
        }
    }
    for (KvMsg* msg : kept)
        queue.addMsg(msg);
    return removed;
}
