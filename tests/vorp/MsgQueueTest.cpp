/*
 * Queues hand-made messages and takes them back to check order, due times, waiting across threads
 * and clearing. Each message carries a one-byte tag by which it is recognised.
 */
#include "vorp/VorpMsgQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

VorpMsgBase* tagged(uint8_t tag, uint64_t due)
{
    auto* msg = new VorpMsgBase(uint16_t(1));
    msg->getBuffer()[0] = tag;
    msg->setTime(due);
    return msg;
}

// Takes ownership and deletes the message on return. Null gives 0, so the tests use tags from 1
// up.
uint8_t tagOf(VorpMsgBase* msg)
{
    std::unique_ptr<VorpMsgBase> owned(msg);
    return owned ? owned->getBuffer()[0] : 0;
}

} // namespace

TEST(MsgQueue, FrontAndBackKeepTheirOrder)
{
    VorpMsgQueue queue;
    queue.addMsg(tagged(2, 0));
    queue.addMsg(tagged(3, 0));
    queue.addMsgtoFront(tagged(1, 0));
    EXPECT_EQ(queue.size(), 3);
    EXPECT_EQ(tagOf(queue.getMsg(0)), 1);
    EXPECT_EQ(tagOf(queue.getMsg(0)), 2);
    EXPECT_EQ(tagOf(queue.getMsg(0)), 3);
    EXPECT_EQ(queue.getMsg(0), nullptr);
}

TEST(MsgQueue, HeadIsDueOnceItsTimeHasCome)
{
    VorpMsgQueue queue;
    EXPECT_FALSE(queue.checkTimeout(100));
    queue.addMsg(tagged(1, 100));
    // The due time itself counts as due: 99 is too early, 100 is not.
    EXPECT_FALSE(queue.checkTimeout(99));
    EXPECT_TRUE(queue.checkTimeout(100));
}

TEST(MsgQueue, WaitingTakerGetsAMessageFromAnotherThread)
{
    VorpMsgQueue queue;
    std::thread producer([&queue] { queue.addMsg(tagged(9, 0)); });
    // The wait covers a producer that has not run yet.
    EXPECT_EQ(tagOf(queue.getMsg(10000)), 9);
    producer.join();
}

TEST(MsgQueue, ClearDeletesWhatIsQueued)
{
    VorpMsgQueue queue;
    queue.addMsg(tagged(1, 0));
    queue.addMsg(tagged(2, 0));
    queue.clear();
    EXPECT_EQ(queue.size(), 0);
}
