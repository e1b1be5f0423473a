#include "vorp/VorpFileTransfer.h"
#include "vorp/VorpFileTransferCodec.h"
#include "vorp/VorpFileTransferCodes.h"
#include "vorp/VorpFileTransferListener.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct EncodeRow {
    const char* name;
    std::function<Bytes()> encode;
    Bytes expected;
};

class FileTransferEncode : public ::testing::TestWithParam<EncodeRow> { };

TEST_P(FileTransferEncode, LaysOutTheDataPart)
{
    EXPECT_EQ(GetParam().encode(), GetParam().expected);
}

Bytes entryOf(size_t nameLength)
{
    VorpFileTransferCodec::Entry e;
    e.kind = 1;
    e.total = 3;
    e.number = 2;
    e.size = 0x01020304;
    e.month = 12;
    e.day = 27;
    e.year = 2026;
    e.hour = 7;
    e.minute = 8;
    e.second = 9;
    e.name = std::string(nameLength, 'n');
    return VorpFileTransferCodec::dirEntry(e);
}

const uint16_t c_fourParams[] = { 1, 0x2345, 0, 0 };
const uint16_t c_sevenParams[] = { 1, 2, 3, 4, 5, 6, 7 };

INSTANTIATE_TEST_SUITE_P(Messages, FileTransferEncode,
    ::testing::Values(EncodeRow { "GenericWithoutParameters",
                          [] { return VorpFileTransferCodec::generic(4, 0x0101, {}); }, { 0, 4, 1, 1 } },
        EncodeRow { "GenericCarries32BitsHighHalfFirst",
            [] { return VorpFileTransferCodec::generic(4, 0x0101, c_fourParams); },
            { 0, 4, 1, 1, 0, 1, 0x23, 0x45, 0, 0, 0, 0 } },
        EncodeRow { "GenericStopsAtSixParameters",
            [] { return VorpFileTransferCodec::generic(0, 0x0103, c_sevenParams); },
            { 0, 0, 1, 3, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6 } },
        EncodeRow { "Ack", [] { return VorpFileTransferCodec::bare(4, VorpFt::ACK); }, { 0, 4, 0, 2 } },
        EncodeRow { "EndOfTransferReply", [] { return VorpFileTransferCodec::bare(2, VorpFt::EOTR); }, { 0, 2, 0, 5 } },
        EncodeRow { "NakWithCode", [] { return VorpFileTransferCodec::nak(4, 18); }, { 0, 4, 0, 1, 0, 18 } },
        EncodeRow { "DataBlock",
            [] {
                const uint8_t b[] = { 0xAA, 0xBB, 0xCC };
                return VorpFileTransferCodec::data(4, b);
            },
            { 0, 4, 0, 3, 0, 3, 0xAA, 0xBB, 0xCC } },
        EncodeRow { "DirectoryHeader", [] { return VorpFileTransferCodec::dirHeader(0, 4096, 0x10000, 0x20, "/a"); },
            { 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 1, 0, 0, 0, 0, 0, 0x20, '/', 'a', 0 } },
        EncodeRow { "DirectoryEntry", [] { return entryOf(1); },
            { 0, 0, 1, 2, 0, 0, 0, 1, 0, 3, 0, 2, 1, 2, 3, 4, 12, 27, 0x07, 0xEA, 7, 8, 9, 'n', 0 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileTransferLimits, BlockOf2041BytesIsSentWholeAnd2042WithoutItsBytes)
{
    EXPECT_EQ(VorpFileTransferCodec::data(4, Bytes(2041, 1)).size(), 6u + 2041u);
    Bytes big = VorpFileTransferCodec::data(4, Bytes(2042, 1));
    EXPECT_EQ(big, (Bytes { 0, 4, 0, 3, 0x07, 0xFA }));
}

TEST(FileTransferLimits, EntryNameThatWouldReach2048BytesIsLeftOut)
{
    EXPECT_EQ(entryOf(2023).size(), 24u + 2023u);
    EXPECT_EQ(entryOf(2024).size(), 23u);
    EXPECT_EQ(entryOf(2025).size(), 23u);
    EXPECT_EQ(VorpFileTransferCodec::dirHeader(0, 1, 2, 3, std::string(2027, 'p')).size(), 20u);
}

struct ParseRow {
    const char* name;
    Bytes message;
    bool parses;
};

class FileTransferParse : public ::testing::TestWithParam<ParseRow> { };

TEST_P(FileTransferParse, ReadsOnlyWhatIsThere)
{
    auto r = VorpFileTransferCodec::parse(GetParam().message);
    ASSERT_EQ(r.has_value(), GetParam().parses);
    if (r) {
        EXPECT_EQ(r->dstSystem, 0x0102);
        EXPECT_EQ(r->srcDevice, 0x0809);
        EXPECT_EQ(r->fileType, 4);
        EXPECT_EQ(r->function, 0x0102);
        EXPECT_EQ(r->data.size(), GetParam().message.size() - 23);
    }
}

Bytes header(size_t extra)
{
    Bytes m = { 0, 0, 1, 2, 3, 4, 5, 6, 7, 7, 8, 9, 0, 1, 0x0f, 0, 1, 2, 4, 0, 4, 1, 2 };
    m.resize(m.size() + extra, 0x5A);
    return m;
}

INSTANTIATE_TEST_SUITE_P(Messages, FileTransferParse,
    ::testing::Values(ParseRow { "Empty", {}, false }, ParseRow { "HeaderOnly", Bytes(19, 0), false },
        ParseRow { "WithoutFunction", Bytes(22, 0), false }, ParseRow { "NoFunctionData", header(0), true },
        ParseRow { "WithFunctionData", header(10), true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileTransferFields, TextMustEndInsideTheData)
{
    const Bytes d = { 'a', 'b', 0, 'c' };
    EXPECT_EQ(VorpFileTransferCodec::text(d, 0), "ab");
    EXPECT_FALSE(VorpFileTransferCodec::text(d, 3).has_value());
    EXPECT_FALSE(VorpFileTransferCodec::text(d, 4).has_value());
    EXPECT_FALSE(VorpFileTransferCodec::u32(d, 1).has_value());
    EXPECT_EQ(VorpFileTransferCodec::u32(d, 0), 0x61620063u);
}

class ErrorListener : public VorpFileTransferListener {
public:
    void onDNSAddressChange() override { }
    void onIPAddressChange() override { }
    void FTPBatchStart() override { }
    void FTPBatchEnd() override { }
    void FTPReceiveStart() override { }
    void FTPReceiveUpdate() override { }
    void FTPReceiveComplete() override { }
    void FTPSendStart() override { }
    void FTPSendUpdate() override { }
    void FTPSendComplete() override { }
    void FTPError(uint16_t fileType, uint16_t errorCode) override { errors.push_back({ fileType, errorCode }); }
    std::vector<std::pair<uint16_t, uint16_t>> errors;
};

TEST(FileTransferEndpoint, NakReachesTheListenerWithoutADevice)
{
    ErrorListener listener;
    VorpFileTransfer endpoint(nullptr, &listener);
    endpoint.GenerateFileTransferNAK(1, 2, 3, 4, 4, 7);
    ASSERT_EQ(listener.errors.size(), 1u);
    EXPECT_EQ(listener.errors[0], (std::pair<uint16_t, uint16_t> { 4, 7 }));
}

TEST(FileTransferEndpoint, ShortOrGarbageMessagesAreDropped)
{
    ErrorListener listener;
    VorpFileTransfer endpoint(nullptr, &listener);
    uint8_t junk[22] = {};
    endpoint.ProcessFileTransferMessage(junk, sizeof junk);
    endpoint.ProcessFileTransferMessage(nullptr, 40);
    EXPECT_TRUE(listener.errors.empty());
}

} // namespace
