#include "vorp/KvMsgConvert.h"
#include "vorp/VORPmsg.h"
#include "vorp/VorpBytes.h"
#include "vorp/WexaMsg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const KvMsg& msg)
{
    const auto* p = reinterpret_cast<const uint8_t*>(msg.getData());
    return { p, p + msg.getLength() };
}

Bytes dataOf(const QelPacketMsg& msg, int headerSize)
{
    const uint8_t* p = msg.packet();
    return { p + 3 + headerSize, p + 3 + msg.getPayloadLength() };
}

std::unique_ptr<VORPmsg> vorpMsg(uint16_t command, VorpAddress dst, VorpAddress src, uint16_t id, const Bytes& data,
    uint16_t flags = 0x0200, uint8_t hops = 15)
{
    auto msg = std::make_unique<VORPmsg>(reinterpret_cast<const char*>(data.data()), int(data.size()));
    msg->setFlags(flags);
    msg->setDestAddress(dst);
    msg->setSrcAddress(src);
    msg->header()[VORPmsg::HopCountOffset] = hops;
    vorp::put16(msg->header() + VORPmsg::MessageIdOffset, id);
    vorp::put16(msg->header() + VORPmsg::CommandOffset, command);
    msg->setChecksum();
    return msg;
}

std::unique_ptr<WexaMsg> wexaMsg(
    uint16_t command, uint16_t device, uint16_t id, const Bytes& data, uint16_t flags = 0x0200)
{
    auto msg = std::make_unique<WexaMsg>(reinterpret_cast<const char*>(data.data()), int(data.size()));
    msg->setFlags(flags);
    msg->setDevice(device);
    msg->setMessageId(id);
    msg->setCommand(command);
    msg->setChecksum();
    return msg;
}

template <typename T> std::unique_ptr<T> own(KvMsg* msg)
{
    auto* typed = dynamic_cast<T*>(msg);
    EXPECT_TRUE(msg == nullptr || typed != nullptr);
    return std::unique_ptr<T>(typed);
}

} // namespace

TEST(WexaMsg, FrameLayoutAndChecksum)
{
    WexaMsg msg("\x01\x02", 2);
    ASSERT_EQ(msg.getLength(), 3 + 8 + 2 + 1);
    EXPECT_EQ(msg.getPayloadLength(), 10);
    EXPECT_EQ(msg.dataLength(), 2);
    msg.setDevice(10);
    msg.setCommand(0x0084);
    msg.setChecksum();
    EXPECT_TRUE(msg.validateMsg());
    EXPECT_EQ(bytesOf(msg), (Bytes { 5, 0, 10, 0, 0, 0, 10, 0, 0, 0, 0x84, 1, 2, uint8_t(5 + 10 + 10 + 0x84 + 3) }));

    WexaMsg copy(msg.packet());
    EXPECT_EQ(bytesOf(copy), bytesOf(msg));
    WexaMsg copy2(&msg);
    EXPECT_EQ(bytesOf(copy2), bytesOf(msg));
    WexaMsg room;
    EXPECT_EQ(room.getPayloadLength(), 2000);
    EXPECT_EQ(room.packet()[0], 5);
    WexaMsg fromNull(static_cast<const uint8_t*>(nullptr));
    EXPECT_EQ(fromNull.getPayloadLength(), 2000);
}

TEST(WexaMsg, OtherProtocolOrCorruptLengthIsRefused)
{
    WexaMsg msg(4);
    msg.setChecksum();
    ASSERT_TRUE(msg.validateMsg());
    msg.packet()[0] = 2;
    msg.QelPacketMsg::setChecksum();
    EXPECT_FALSE(msg.validateMsg());

    WexaMsg longer(4);
    vorp::put16(longer.packet() + 1, 400);
    EXPECT_FALSE(longer.validateMsg());
    uint8_t tooLong[4] = { 5, 0x0F, 0xFF, 0 };
    WexaMsg refused(tooLong);
    EXPECT_EQ(refused.packet(), nullptr);
    EXPECT_FALSE(refused.validateMsg());
}

TEST(KvMsgConvert, InputChannelOnShrinksToPortAndChannel)
{
    auto vorp = vorpMsg(0x0084, { 5, 0, 1 }, { 5, 10, 1 }, 77, { 0, 10, 0, 1, 0, 5, 0, 24 });
    auto wexa = own<WexaMsg>(KvMsgConvert::toWexa(vorp.get()));
    ASSERT_TRUE(wexa);
    EXPECT_TRUE(wexa->validateMsg());
    EXPECT_EQ(dataOf(*wexa, 8), (Bytes { 0, 1, 0, 24 }));
    EXPECT_EQ(wexa->getDevice(), 10);
    EXPECT_EQ(wexa->getMessageId(), 77);
    EXPECT_EQ(wexa->getFlags(), 0x0200);

    auto back = own<VORPmsg>(KvMsgConvert::toVorp(wexa.get()));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->validateMsg());
    EXPECT_EQ(dataOf(*back, 19), (Bytes { 0, 10, 0, 1, 0, 0, 0, 24 }));
    EXPECT_EQ(back->getSrcAddress(), (VorpAddress { 0, 10, 1 }));
    EXPECT_EQ(back->getDestAddress(), (VorpAddress { 0, 0, 1 }));
    EXPECT_EQ(back->header()[VORPmsg::HopCountOffset], 15);
    EXPECT_EQ(back->getCommand(), 0x0084);
    EXPECT_EQ(back->getMessageId(), 77);
}

struct CompactCase {
    const char* name;
    uint16_t command;
    Bytes vorpData;
    Bytes shortData;
};

class KvMsgConvertGroups : public testing::TestWithParam<CompactCase> { };

TEST_P(KvMsgConvertGroups, CompactsAndExpands)
{
    const CompactCase& c = GetParam();
    Bytes out(c.vorpData.size() + 4);
    ASSERT_EQ(KvMsgConvert::compactData(c.command, int(c.vorpData.size()), out.data(), c.vorpData.data()),
        int(c.shortData.size()));
    out.resize(c.shortData.size());
    EXPECT_EQ(out, c.shortData);
}

INSTANTIATE_TEST_SUITE_P(Table, KvMsgConvertGroups,
    testing::Values(
        CompactCase { "DeviceInfoLosesDeviceAndSystem", 0x0097, { 0, 10, 0, 5, 0xAA, 0xBB }, { 0xAA, 0xBB } },
        CompactCase { "ChannelOnKeepsPortAndRest", 0x0006, { 0, 10, 0, 3, 0, 5, 0, 7 }, { 0, 3, 0, 7 } },
        CompactCase { "LevelGroupA", 0x000A, { 0, 1, 0, 2, 0, 3, 9, 9, 9 }, { 0, 2, 9, 9, 9 } },
        CompactCase { "GroupCLosesSystem", 0x00A1, { 0, 5, 1, 2 }, { 1, 2 } },
        CompactCase { "OtherCommandUnchanged", 0x0501, { 1, 2, 3 }, { 1, 2, 3 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KvMsgConvert, ShortDataTooShortForItsGroupIsRefused)
{
    uint8_t out[16];
    const uint8_t in[8] {};
    EXPECT_EQ(KvMsgConvert::compactData(0x0084, 5, out, in), -1);
    EXPECT_EQ(KvMsgConvert::compactData(0x0097, 3, out, in), -1);
    EXPECT_EQ(KvMsgConvert::expandData(0x0084, 1, 1, out, in), -1);
    auto wexa = wexaMsg(0x0006, 3, 1, { 0 });
    EXPECT_EQ(KvMsgConvert::toVorp(wexa.get()), nullptr);
}

TEST(KvMsgConvert, UnconvertibleAndDeviceToDeviceHaveNoShortForm)
{
    auto notConvertible = vorpMsg(0x0210, { 0, 0, 1 }, { 0, 3, 1 }, 1, { 1, 2 });
    EXPECT_EQ(KvMsgConvert::toWexa(notConvertible.get()), nullptr);
    auto deviceToDevice = vorpMsg(0x0501, { 0, 4, 1 }, { 0, 3, 1 }, 1, { 1, 2 });
    EXPECT_EQ(KvMsgConvert::toWexa(deviceToDevice.get()), nullptr);
    auto corrupt = vorpMsg(0x0501, { 0, 0, 1 }, { 0, 3, 1 }, 1, { 1, 2 });
    corrupt->packet()[5] ^= 1;
    EXPECT_EQ(KvMsgConvert::toWexa(corrupt.get()), nullptr);
    KvMsg plain(8);
    EXPECT_EQ(KvMsgConvert::toWexa(&plain), nullptr);
    EXPECT_EQ(KvMsgConvert::toVorp(&plain), nullptr);
}

TEST(KvMsgConvert, AcknowledgementCarriesTheSourceSystem)
{
    auto ack = vorpMsg(0x0001, { 7, 12, 1 }, { 7, 0, 1 }, 300, {});
    auto wexa = own<WexaMsg>(KvMsgConvert::toWexa(ack.get()));
    ASSERT_TRUE(wexa);
    EXPECT_EQ(dataOf(*wexa, 8), (Bytes { 0, 7 }));
    EXPECT_EQ(wexa->getDevice(), 12);
    auto back = own<VORPmsg>(KvMsgConvert::toVorp(wexa.get()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getSrcAddress(), (VorpAddress { 7, 0, 1 }));
    EXPECT_EQ(back->getDestAddress(), (VorpAddress { 7, 12, 1 }));
    EXPECT_EQ(back->getPayloadLength(), 19);
}

TEST(KvMsgConvert, SameProtocolIsCopied)
{
    auto wexa = wexaMsg(0x0501, 3, 9, { 1, 2 });
    auto copy = own<WexaMsg>(KvMsgConvert::toWexa(wexa.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(bytesOf(*copy), bytesOf(*wexa));
    auto vorp = vorpMsg(0x0501, { 0, 0, 1 }, { 0, 3, 1 }, 1, { 1 });
    auto vcopy = own<VORPmsg>(KvMsgConvert::toVorp(vorp.get()));
    ASSERT_TRUE(vcopy);
    EXPECT_EQ(bytesOf(*vcopy), bytesOf(*vorp));
}

TEST(KvMsgConvert, ThreeJoinedSeparateInOrderWithRisingIds)
{
    auto a = wexaMsg(0x0084, 10, 40, { 0, 1, 0, 24 });
    auto b = wexaMsg(0x0501, 10, 41, { 9 });
    auto c = wexaMsg(0x0097, 10, 42, {});
    auto ab = own<WexaMsg>(KvMsgConvert::ConcatenateMsg(a.get(), b.get()));
    ASSERT_TRUE(ab);
    EXPECT_EQ(ab->getCommand(), 0x0024);
    EXPECT_EQ(dataOf(*ab, 8), (Bytes { 2, 6, 0, 0x84, 0, 1, 0, 24, 3, 0x05, 0x01, 9 }));
    auto abc = own<WexaMsg>(KvMsgConvert::ConcatenateMsg(ab.get(), c.get()));
    ASSERT_TRUE(abc);
    EXPECT_TRUE(abc->validateMsg());
    EXPECT_EQ(dataOf(*abc, 8)[0], 3);

    KvMsg* rest = abc.release();
    std::vector<std::unique_ptr<WexaMsg>> parts;
    while (rest)
        parts.push_back(own<WexaMsg>(KvMsgConvert::separateMsg(&rest)));
    ASSERT_EQ(parts.size(), 3u);
    const WexaMsg* inputs[] = { a.get(), b.get(), c.get() };
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(parts[k]);
        EXPECT_TRUE(parts[k]->validateMsg());
        EXPECT_EQ(parts[k]->getMessageId(), 40 + k);
        EXPECT_EQ(parts[k]->getCommand(), inputs[k]->getCommand());
        EXPECT_EQ(dataOf(*parts[k], 8), dataOf(*inputs[k], 8));
    }
}

TEST(KvMsgConvert, SingleBehindConcatenationIsReversed)
{
    auto a = wexaMsg(0x0501, 1, 5, { 1 });
    auto b = wexaMsg(0x0502, 1, 6, { 2 });
    auto c = wexaMsg(0x0503, 1, 7, { 3 });
    auto bc = own<WexaMsg>(KvMsgConvert::ConcatenateMsg(b.get(), c.get()));
    auto joined = own<WexaMsg>(KvMsgConvert::ConcatenateMsg(a.get(), bc.get()));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->getMessageId(), 6);
    EXPECT_EQ(dataOf(*joined, 8), (Bytes { 3, 3, 5, 2, 2, 3, 5, 3, 3, 3, 5, 1, 1 }));
}

TEST(KvMsgConvert, JoinLimits)
{
    auto small = wexaMsg(0x0501, 1, 1, { 1 });
    auto big = wexaMsg(0x0501, 1, 1, Bytes(253, 7));
    auto edge = wexaMsg(0x0501, 1, 1, Bytes(252, 7));
    EXPECT_EQ(KvMsgConvert::ConcatenateMsg(small.get(), big.get()), nullptr);
    EXPECT_EQ(KvMsgConvert::ConcatenateMsg(big.get(), small.get()), nullptr);
    auto ok = own<WexaMsg>(KvMsgConvert::ConcatenateMsg(small.get(), edge.get()));
    ASSERT_TRUE(ok);
    auto bigAdded = own<WexaMsg>(KvMsgConvert::ConcatenateMsg(ok.get(), big.get()));
    EXPECT_FALSE(bigAdded);

    // Full of 252-byte records the joined data reaches 1982 on the eighth.
    std::unique_ptr<QelPacketMsg> acc(KvMsgConvert::ConcatenateMsg(edge.get(), edge.get()));
    int records = 2;
    while (auto* next = KvMsgConvert::ConcatenateMsg(acc.get(), edge.get())) {
        acc.reset(next);
        ++records;
    }
    EXPECT_EQ(records, 7);
    EXPECT_LT(acc->getPayloadLength() - 8, 1982);

    // At most 255 messages in one concatenation.
    auto tiny = wexaMsg(0x0501, 1, 1, {});
    acc.reset(KvMsgConvert::ConcatenateMsg(tiny.get(), tiny.get()));
    records = 2;
    while (auto* next = KvMsgConvert::ConcatenateMsg(acc.get(), tiny.get())) {
        acc.reset(next);
        ++records;
    }
    EXPECT_EQ(records, 255);

    auto vorp = vorpMsg(0x0501, { 0, 0, 1 }, { 0, 1, 1 }, 1, { 1 });
    EXPECT_EQ(KvMsgConvert::ConcatenateMsg(small.get(), vorp.get()), nullptr);
    EXPECT_EQ(KvMsgConvert::ConcatenateMsg(small.get(), nullptr), small.get());
}

TEST(KvMsgConvert, VorpMessagesJoinBehindTheirFullHeader)
{
    auto a = vorpMsg(0x0006, { 0, 10, 1 }, { 0, 0, 1 }, 20, { 0, 10, 0, 1, 0, 0, 0, 3 });
    auto b = vorpMsg(0x0501, { 0, 10, 1 }, { 0, 0, 1 }, 21, { 4 });
    auto ab = own<VORPmsg>(KvMsgConvert::ConcatenateMsg(a.get(), b.get()));
    ASSERT_TRUE(ab);
    EXPECT_EQ(ab->getCommand(), 0x0024);
    EXPECT_EQ(ab->getDestAddress(), a->getDestAddress());
    KvMsg* rest = ab.release();
    auto first = own<VORPmsg>(KvMsgConvert::separateMsg(&rest));
    auto second = own<VORPmsg>(KvMsgConvert::separateMsg(&rest));
    EXPECT_EQ(rest, nullptr);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(bytesOf(*first), bytesOf(*a));
    EXPECT_EQ(bytesOf(*second), bytesOf(*b));
}

struct CorruptCase {
    const char* name;
    Bytes data;
    size_t parts; // messages separated before the corruption stops it
};

class KvMsgConvertCorrupt : public testing::TestWithParam<CorruptCase> { };

TEST_P(KvMsgConvertCorrupt, RecordLengthsAreCheckedAgainstTheRest)
{
    auto msg = wexaMsg(0x0024, 1, 1, GetParam().data);
    KvMsg* rest = msg.release();
    size_t parts = 0;
    for (int guard = 0; rest && guard < 300; ++guard)
        if (std::unique_ptr<KvMsg> part { KvMsgConvert::separateMsg(&rest) })
            ++parts;
    EXPECT_EQ(rest, nullptr);
    EXPECT_EQ(parts, GetParam().parts);
}

INSTANTIATE_TEST_SUITE_P(Table, KvMsgConvertCorrupt,
    testing::Values(CorruptCase { "Empty", {}, 0 }, CorruptCase { "ZeroCount", { 0, 3, 5, 1, 1 }, 0 },
        CorruptCase { "FirstRecordPastEnd", { 1, 200, 5, 1 }, 0 },
        CorruptCase { "RecordShorterThanCommand", { 1, 1, 5 }, 0 },
        CorruptCase { "SecondRecordPastEnd", { 2, 3, 5, 1, 1, 9, 5, 1 }, 1 },
        CorruptCase { "CountBeyondRecords", { 4, 3, 5, 1, 1, 3, 5, 1, 2 }, 2 },
        CorruptCase { "Sound", { 2, 3, 5, 1, 1, 2, 5, 2 }, 2 }),
    [](const auto& info) { return std::string(info.param.name); });

// Round-trip properties over random messages of every command group.
class KvMsgConvertProperty : public testing::TestWithParam<uint32_t> { };

TEST_P(KvMsgConvertProperty, ShortFormRoundTripsThroughVorp)
{
    std::mt19937 rng(GetParam());
    const uint16_t commands[] = { 0x0001, 0x0006, 0x000C, 0x0019, 0x0084, 0x008D, 0x0091, 0x0095, 0x0022, 0x0090,
        0x0097, 0x00A8, 0x0021, 0x00A1, 0x0024, 0x0501, 0x0010, 0x00C0 };
    for (int i = 0; i < 300; ++i) {
        const uint16_t command = commands[rng() % std::size(commands)];
        Bytes data(rng() % 40);
        for (auto& b : data)
            b = uint8_t(rng());
        if (command == 0x0001)
            data.resize(2);
        if (data.size() < 2)
            data.resize(2);
        auto wexa = wexaMsg(command, uint16_t(rng() % 60000 + 1), uint16_t(rng()), data, uint16_t(rng()));
        auto vorp = own<VORPmsg>(KvMsgConvert::toVorp(wexa.get()));
        ASSERT_TRUE(vorp) << std::hex << command;
        EXPECT_TRUE(vorp->validateMsg());
        auto again = own<WexaMsg>(KvMsgConvert::toWexa(vorp.get()));
        ASSERT_TRUE(again) << std::hex << command;
        EXPECT_EQ(bytesOf(*again), bytesOf(*wexa)) << std::hex << command;
    }
}

TEST_P(KvMsgConvertProperty, JoinedMessagesSeparateUnchanged)
{
    std::mt19937 rng(GetParam());
    for (int round = 0; round < 20; ++round) {
        const int count = int(rng() % 30) + 1;
        const uint16_t id = uint16_t(rng());
        std::vector<std::unique_ptr<WexaMsg>> inputs;
        std::unique_ptr<QelPacketMsg> joined;
        for (int k = 0; k < count; ++k) {
            Bytes data(rng() % 60);
            for (auto& b : data)
                b = uint8_t(rng());
            uint16_t command = uint16_t(rng());
            if (command == KvMsgConvert::c_cmdConcatenation)
                ++command;
            inputs.push_back(wexaMsg(command, 42, uint16_t(id + k), data, 0x0300));
            if (!joined)
                joined = std::make_unique<WexaMsg>(inputs.back().get());
            else {
                std::unique_ptr<QelPacketMsg> next(KvMsgConvert::ConcatenateMsg(joined.get(), inputs.back().get()));
                ASSERT_TRUE(next);
                joined = std::move(next);
            }
        }
        KvMsg* rest = joined.release();
        for (int k = 0; k < count; ++k) {
            ASSERT_TRUE(rest);
            auto part = own<WexaMsg>(KvMsgConvert::separateMsg(&rest));
            ASSERT_TRUE(part);
            EXPECT_EQ(bytesOf(*part), bytesOf(*inputs[k]));
        }
        delete rest;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, KvMsgConvertProperty, testing::Values(1u, 7u, 2024u, 99991u));
