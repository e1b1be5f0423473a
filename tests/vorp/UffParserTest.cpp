/*
 * Tests the container parser alone, then the firmware receiver and the flash installer that use
 * it. The Uff builder lays out containers record by record, and the parser gets them in blocks of
 * varying size, passing image bytes and firmware ids to callbacks. The fixture then plays the
 * master's part: it requests a transfer, sends the container in data messages, ends it and looks
 * at the reply, the files under a temporary root and the events relayed. A transfer must follow
 * that order, and a refusal ends it early.
 */
#include "VorpFileTransferHarness.h"

#include "event/ComEventNotification.h"
#include "event/CommunicationDispatcher.h"
#include "phal/NvData.h"
#include "support/MemoryNvStore.h"
#include "vorp/FirmwareFileTransfer.h"
#include "vorp/VorpUffParser.h"

#include <sys/stat.h>

#include <random>

namespace {

using Bytes = std::vector<uint8_t>;

// Containers record by record, little-endian, as the master's tools lay them out.
class Uff {
public:
    // Each record opens with a tag byte and a 16-bit id. What follows depends on the tag, so the
    // calls that add the value have to come straight after this one.
    Uff& head(uint8_t tag, uint16_t id)
    {
        m_b.push_back(tag);
        le16(id);
        return *this;
    }
    Uff& magic()
    {
        head(0xFE, 0);
        m_b.insert(m_b.end(), { 0x07, 0x63, 0x13, 0x33, 0x78, 0x1A, 0x2C, 0xAF, 0xB0, 0x9B, 0xEB });
        return *this;
    }
    Uff& badMagic()
    {
        head(0xFE, 0);
        m_b.insert(m_b.end(), 11, 0);
        return *this;
    }
    // The section number is the record's value, not its id, which is 8 for both the opening and
    // the closing record.
    Uff& section(uint16_t s) { return head(1, 8).le16(s); }
    Uff& end(uint16_t s) { return head(2, 8).le16(s); }
    Uff& ids(std::initializer_list<uint16_t> list, uint16_t id = 0x101)
    {
        // The length is in bytes and each id takes two, so a list of two ids is announced as 4.
        head(9, id).le32(uint32_t(list.size() * 2));
        for (uint16_t v : list)
            le16(v);
        return *this;
    }
    Uff& blob(uint16_t id, const Bytes& bytes)
    {
        head(8, id).le32(uint32_t(bytes.size()));
        m_b.insert(m_b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Uff& string(uint16_t id, const std::string& text)
    {
        // Characters are stored as 16-bit values, so "V1.2" has a length of 8.
        head(13, id).le32(uint32_t(text.size() * 2));
        for (char c : text)
            le16(uint8_t(c));
        return *this;
    }
    // Adds one record of each kind the parser has to step over, with values of fixed size, of
    // announced size and of none. If the parser took a wrong size for one of them, it would lose
    // its place and misread whatever follows.
    Uff& fillers()
    {
        head(3, 1).raw({ 1 });
        head(4, 1).raw({ 1, 2 });
        head(5, 1).raw({ 1, 2, 3, 4 });
        head(7, 1).raw(Bytes(8, 7));
        head(0xFF, 1).raw({ 1, 2 });
        head(10, 1).le32(3).raw({ 9, 9, 9 });
        head(0, 0);
        return *this;
    }
    Uff& raw(const Bytes& b)
    {
        m_b.insert(m_b.end(), b.begin(), b.end());
        return *this;
    }
    Uff& le16(uint16_t v)
    {
        m_b.push_back(uint8_t(v));
        m_b.push_back(uint8_t(v >> 8));
        return *this;
    }
    // The low half goes first, which together with le16 makes the value little-endian throughout.
    Uff& le32(uint32_t v) { return le16(uint16_t(v)).le16(uint16_t(v >> 16)); }
    const Bytes& bytes() const { return m_b; }

private:
    Bytes m_b;
};

// Neighbouring bytes differ and the pattern repeats only after 256, so a lost, doubled or
// misplaced block shows up in a comparison.
Bytes image(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i * 7 + 3);
    return b;
}

// The image is the blob 0x102 inside section 0x102, and two decoys test that both conditions hold:
// a blob 0x102 between the sections and a blob 0x103 inside the right one. The matching id comes
// second in its list, so looking at the first alone would not do. The ids precede the image, which
// lets a wrong one stop the transfer before any image byte is passed on.
Bytes wellFormed(uint16_t id, const Bytes& img)
{
    return Uff()
        .magic()
        .fillers()
        .section(0x101)
        .string(0x102, "V1.2")
        .ids({ 1, id })
        .end(0x101)
        .blob(0x102, { 5, 5 })
        .section(0x102)
        .blob(0x103, { 6 })
        .blob(0x102, img)
        .end(0x102)
        .bytes();
}

// One container with the error that write must end in, 0 for none, and the number of image bytes
// passed on by then.
struct ParseRow {
    const char* name;
    Bytes container;
    int error;
    size_t imageBytes;
};

class UffParse : public ::testing::TestWithParam<ParseRow> { };

TEST_P(UffParse, WhateverTheBlockBoundaries)
{
    // Seed 0 writes one byte at a time, and the other seeds use blocks of 1 to 1400 bytes, so
    // records get cut at many different places. Result and image must be the same for each.
    for (unsigned seed = 0; seed < 20; ++seed) {
        Bytes got;
        VorpUffParser parser(
            [&](std::span<const uint8_t> b) {
                got.insert(got.end(), b.begin(), b.end());
                return true;
            },
            [](std::span<const uint16_t> ids) {
                return std::find(ids.begin(), ids.end(), 0x1234) != ids.end() ? 0 : 9;
            });
        parser.reset();
        std::mt19937 gen(seed);
        const Bytes& c = GetParam().container;
        int error = 0;
        // Writing stops at the first error, as a receiver would stop, so the image bytes counted
        // are those passed on before it.
        for (size_t at = 0; at < c.size() && !error;) {
            size_t n = std::min<size_t>(c.size() - at, seed == 0 ? 1 : 1 + gen() % 1400);
            error = parser.write(std::span<const uint8_t>(c.data() + at, n));
            // A passing id check is the caller's to note, as the receiver does.
            if (!error)
                parser.raiseCompletion(VorpUffParser::MagicSeen, VorpUffParser::MagicSeen);
            at += n;
        }
        EXPECT_EQ(error, GetParam().error) << seed;
        EXPECT_EQ(got.size(), GetParam().imageBytes) << seed;
        // Rows that expect 1000 bytes use the same image, so its content can be compared as well.
        if (GetParam().imageBytes == 1000) {
            EXPECT_EQ(got, image(1000));
        }
    }
}

// A wrong id gives 9 with no image bytes. An image ahead of the ids passes here, since the parser
// does not judge the order; the receiver refuses it at the end marker. An unknown tag has no known
// size, so all that follows is skipped, even an id that would have failed. The long array
// announces 4000 bytes, or 2000 ids of 0xABAB, which must not overrun the id buffer and fail the
// check.
INSTANTIATE_TEST_SUITE_P(Containers, UffParse,
    ::testing::Values(ParseRow { "WellFormed", wellFormed(0x1234, image(1000)), 0, 1000 },
        ParseRow { "WrongId", wellFormed(0x9999, image(1000)), 9, 0 },
        ParseRow { "ImageBeforeIds",
            Uff()
                .magic()
                .section(0x102)
                .blob(0x102, image(1000))
                .end(0x102)
                .section(0x101)
                .ids({ 0x1234 })
                .end(0x101)
                .bytes(),
            0, 1000 },
        ParseRow {
            "UnknownTagSwallowsTheRest", Uff().magic().head(0x42, 0).raw(wellFormed(0x9999, image(10))).bytes(), 0, 0 },
        ParseRow { "LongIdArrayStaysInItsBuffer",
            Uff()
                .magic()
                .section(0x101)
                .raw(Uff().head(9, 0x101).le32(4000).bytes())
                .raw(Bytes(4000, 0xAB))
                .end(0x101)
                .bytes(),
            9, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UffParserText, FirmwareIdTextIsTheLowBytesOfItsCharacters)
{
    VorpUffParser parser([](auto) { return true; }, [](auto) { return 0; });
    parser.reset();
    // String 0x102 is the firmware id text, while 0x103 in the same section is the name that the
    // optional third callback may refuse.
    Bytes c = Uff().section(0x101).string(0x102, "V1.2").bytes();
    EXPECT_EQ(parser.write(c), 0);
    EXPECT_EQ(parser.firmwareIdText(), "V1.2");
}

TEST(UffParserText, RefusedNameGives11)
{
    VorpUffParser parser([](auto) { return true; }, [](auto) { return 0; }, [](const std::string&) { return false; });
    parser.reset();
    EXPECT_EQ(parser.write(Uff().section(0x101).string(0x103, "name").bytes()), 11);
}

// The receiver with one firmware object installed under "/opt/upgrade".
class TestFirmwareReceiver : public TestFileReceiver {
public:
    using TestFileReceiver::TestFileReceiver;
    // Only object 3 under parent 0 exists; any other pair makes the receiver refuse the request.
    bool IsValidParentObjectID(uint8_t parent, uint8_t object) override { return parent == 0 && object == 3; }
    std::string GetFileNameForObject(uint8_t, uint8_t object) override
    {
        return object == 3 ? "/opt/upgrade/rootfs.bin" : std::string();
    }
    uint16_t GetFWIDBasedOnParentObjectID(uint8_t, uint8_t) override { return 0x1234; }
    int PostProcessFirmwareTransferDiskFile(uint8_t parent, uint8_t object, const std::string& temp) override
    {
        // A result of 2 says the install is still running. The receiver then holds its answer back
        // until CompleteFirmwareFileTransfer is called.
        return pending ? 2 : TestFileReceiver::PostProcessFirmwareTransferDiskFile(parent, object, temp);
    }
    bool pending = false;
};

// What the dispatcher relays of a transfer, in order.
class TransferLog : public ComEventNotification {
public:
    TransferLog() { CommunicationDispatcher::getInstance()->registerObject(this, ComFileTransfer); }
    ~TransferLog() override
    {
        // The dispatcher is a single shared instance that outlives the test, so each slot that
        // still points here is cleared; otherwise it would call a destroyed object.
        for (int slot = 0; slot < CommunicationDispatcher::c_slotCount; ++slot)
            if (CommunicationDispatcher::getInstance()->getNotificationObject(ComFileTransfer, slot) == this)
                CommunicationDispatcher::getInstance()->setNotificationObject(ComFileTransfer, slot, nullptr);
    }
    void onFTPReceiveStart(const char* name, uint32_t size) override
    {
        events.push_back("start " + std::string(name) + " " + std::to_string(size));
    }
    void onFTPReceiveUpdate(const char*, uint32_t done, uint32_t total) override
    {
        events.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
    }
    void onFTPReceiveComplete(const char* name, int success) override
    {
        events.push_back("complete " + std::string(name) + " " + std::to_string(success));
    }
    void onFTPWriteProgress(uint32_t done, uint32_t total) override
    {
        events.push_back("write " + std::to_string(done) + "/" + std::to_string(total));
    }
    std::vector<std::string> events;
};

// The flash installer on a platform whose opt file system is object 6 and
// whose boot settings live in a block in memory.
class TestFlashInstaller : public FirmwareFileTransfer {
public:
    using FirmwareFileTransfer::FirmwareFileTransfer;
    uint8_t getOptFsObjectId() override { return 6; }
    uint16_t getFirmwareId(uint8_t) override { return 0x1234; }
    NvData* bootSettings() override { return &nv; }
    // The settings take the address of this store, so it has to be declared before them.
    MemoryNvStore store { 252 };
    NvData nv { &store };
};

// The receiver type is the only difference between the two suites, so directories, pauses and the
// master's side are shared.
template <class Receiver> class FirmwareFixture : public ::testing::Test {
protected:
    FirmwareFixture()
        : clock(5000)
        , device(10, &stack)
        , receiver(&device, setup.ref(), false)
    {
        mkdir(sysroot.path("/opt/qel/user").c_str(), 0755);
        mkdir(sysroot.path("/opt/upgrade").c_str(), 0755);
        mkdir(sysroot.path("/var/log").c_str(), 0755);
        // Pauses are recorded instead of waited out, so tests can check them without taking the
        // time.
        receiver.setPause([this](int ms) { pauses.push_back(ms); });
    }

    FtReply message(uint16_t function, const Bytes& data)
    {
        FtBytes m;
        // This is a message header by hand: from system 5 to device 10 on system 1, with hop count
        // 15, id 1 and command 0x0204. The file type 2 and the function follow, and then the
        // function's own data.
        m.u16(0).u16(1).u16(10).u16(1).u16(5).u16(0).u16(1).raw({ 0x0f }).u16(1).u16(0x0204).u16(2).u16(function).raw(
            data);
        Bytes bytes = m.bytes();
        receiver.ProcessFileTransferMessage(bytes.data(), int(bytes.size()));
        auto frame = device.takeFrame();
        FtReply r;
        if (!frame.empty())
            r.data.assign(frame.begin() + VORPmsg::c_dataOffset, frame.end() - 1);
        return r;
    }

    // The master's firmware send; the answer to the end marker, or the
    // refusal that ended it.
    FtReply sendFirmware(uint8_t object, const Bytes& container, size_t split = 1400)
    {
        FtReply r
            = message(VorpFt::File_RxReq, FtBytes().raw({ object, 0 }).u32(uint32_t(container.size())).u32(0).bytes());
        // Anything but the expected response is a refusal, and sending data after it would be
        // pointless, so it goes straight back to the test.
        if (r.function() != VorpFt::File_RxRsp)
            return r;
        for (size_t at = 0; at < container.size(); at += split) {
            // The last piece is whatever remains. With 1000 bytes and a split of 333, the pieces
            // are 333, 333, 333 and 1.
            size_t n = std::min(split, container.size() - at);
            r = message(VorpFt::Data,
                FtBytes().u16(uint16_t(n)).raw(Bytes(container.begin() + at, container.begin() + at + n)).bytes());
            if (r.function() != VorpFt::ACK)
                return r;
        }
        return message(VorpFt::EOT, {});
    }

    // Order matters here: the device needs the stack, and the receiver needs the device and the
    // setup, so each is built after what it uses and destroyed before it.
    TempSysRoot sysroot;
    FakeClock clock;
    FakeDeviceStack stack;
    TestDevice device;
    ServiceSlot<SetupInterface> setup;
    Receiver receiver;
    std::vector<int> pauses;
};

using FirmwareReceiverTest = FirmwareFixture<TestFirmwareReceiver>;
using FlashInstallerTest = FirmwareFixture<TestFlashInstaller>;

TEST_F(FirmwareReceiverTest, WellFormedContainerInstallsTheImageWithMode0700)
{
    sysroot.write("/opt/upgrade/rootfs.bin", "old");
    // Pieces of 333 bytes cut across records, so the parser has to carry its state from one data
    // message to the next.
    FtReply r = sendFirmware(3, wellFormed(0x1234, image(1000)), 333);
    EXPECT_EQ(r.function(), VorpFt::EOTR);
    const std::string got = sysroot.read("/opt/upgrade/rootfs.bin");
    const Bytes expected = image(1000);
    EXPECT_EQ(got, std::string(expected.begin(), expected.end()));
    struct stat st { };
    ASSERT_EQ(stat(sysroot.path("/opt/upgrade/rootfs.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // The temporary file must not be left behind after the install.
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/Tempfile.dat"));
}

TEST_F(FirmwareReceiverTest, WrongIdIsRefusedWith9AndTheOldFileKept)
{
    sysroot.write("/opt/upgrade/rootfs.bin", "old");
    EXPECT_TRUE(sendFirmware(3, wellFormed(0x4321, image(1000))).isNak(VorpFt::NakFirmwareId));
    EXPECT_EQ(sysroot.read("/opt/upgrade/rootfs.bin"), "old");
    // The refusal also returns the receiver to idle, and the installed file was not touched.
    EXPECT_EQ(receiver.getState(), P7VORPFileTransfer::Idle);
}

// The id check passes, but only after the image has gone by, so each data message is still
// acknowledged. The fault shows when the end marker is judged, and the old file stays in place.
TEST_F(FirmwareReceiverTest, WrongOrderIsRefusedAtTheEndMarker)
{
    sysroot.write("/opt/upgrade/rootfs.bin", "old");
    Bytes c = Uff()
                  .magic()
                  .section(0x102)
                  .blob(0x102, image(100))
                  .end(0x102)
                  .section(0x101)
                  .ids({ 0x1234 })
                  .end(0x101)
                  .bytes();
    EXPECT_TRUE(sendFirmware(3, c).isNak(VorpFt::NakIncomplete));
    EXPECT_EQ(sysroot.read("/opt/upgrade/rootfs.bin"), "old");
}

TEST_F(FirmwareReceiverTest, UnknownObjectIsRefused)
{
    EXPECT_TRUE(message(VorpFt::File_MemQry, { 11, 0 }).isNak(VorpFt::NakRefused));
    EXPECT_TRUE(sendFirmware(4, wellFormed(0x1234, image(10))).isNak(VorpFt::NakRefused));
    FtReply mem = message(VorpFt::File_MemQry, { 3, 0 });
    EXPECT_EQ(mem.function(), VorpFt::File_MemRsp);
    // The reply repeats the object and the zero after it from the query, read as one word.
    EXPECT_EQ(mem.word(4), 0x0300);
}

// With 100 bytes free the image cannot go through a temporary file, so it is kept in memory and
// written straight to its target. The 70000 bytes go out in pieces ending at 32000, 64000 and
// 70000, with a pause of 10 recorded for each. The log must show the start, the progress of the
// data messages, the three writes and the completion.
TEST_F(FirmwareReceiverTest, ShortDiskHoldsTheImageInMemoryAndWritesItOutInPieces)
{
    TransferLog log;
    sysroot.write("/opt/upgrade/rootfs.bin", "old");
    const Bytes img = image(70000);
    const Bytes container = wellFormed(0x1234, img);
    receiver.free = 100;
    FtReply answer
        = message(VorpFt::File_RxReq, FtBytes().raw({ 3, 0 }).u32(uint32_t(container.size())).u32(0).bytes());
    ASSERT_EQ(answer.function(), VorpFt::File_RxRsp);
    // No time-out was requested, and on a short disk the receiver answers with 600000.
    EXPECT_EQ(answer.dword(8), 600000u);
    for (size_t at = 0; at < container.size(); at += 1400) {
        size_t n = std::min<size_t>(1400, container.size() - at);
        ASSERT_EQ(message(VorpFt::Data,
                      FtBytes().u16(uint16_t(n)).raw(Bytes(container.begin() + at, container.begin() + at + n)).bytes())
                      .function(),
            VorpFt::ACK);
    }
    EXPECT_EQ(message(VorpFt::EOT, {}).function(), VorpFt::EOTR);
    EXPECT_EQ(sysroot.read("/opt/upgrade/rootfs.bin"), std::string(img.begin(), img.end()));
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/Tempfile.dat"));
    EXPECT_EQ(pauses, (std::vector<int> { 10, 10, 10 }));
    // The checks below count back from the end. With fewer than four events n - 4 would wrap
    // around, so this has to stop the test first.
    ASSERT_GE(log.events.size(), 6u);
    EXPECT_EQ(log.events.front(), "start /opt/upgrade/rootfs.bin " + std::to_string(container.size()));
    EXPECT_EQ(log.events[1], "progress 1400/" + std::to_string(container.size()));
    const size_t n = log.events.size();
    EXPECT_EQ(log.events[n - 4], "write 32000/70000");
    EXPECT_EQ(log.events[n - 2], "write 70000/70000");
    EXPECT_EQ(log.events.back(), "complete /opt/upgrade/rootfs.bin 1");
}

// The short disk alone would give 600000, as in the test above. A request for 100000 is answered
// with just that value, so it takes precedence.
TEST_F(FirmwareReceiverTest, RequestedTimeOutAboveTheDefaultReplacesIt)
{
    const Bytes container = wellFormed(0x1234, image(10));
    receiver.free = 1;
    FtReply answer
        = message(VorpFt::File_RxReq, FtBytes().raw({ 3, 0 }).u32(uint32_t(container.size())).u32(100000).bytes());
    EXPECT_EQ(answer.dword(8), 100000u);
}

TEST_F(FirmwareReceiverTest, PendingInstallAnswersWhenTheInstallerCompletes)
{
    receiver.pending = true;
    // Both outcomes run on the same receiver, so the second round also shows that a completed
    // install leaves it ready for the next transfer.
    for (int success : { 1, 0 }) {
        FtReply end = sendFirmware(3, wellFormed(0x1234, image(100)));
        EXPECT_TRUE(end.data.empty()) << "no answer while the install runs";
        EXPECT_EQ(receiver.getState(), P7VORPFileTransfer::Receiving);
        receiver.CompleteFirmwareFileTransfer(success);
        EXPECT_EQ(receiver.getState(), P7VORPFileTransfer::Idle);
        // This answer is caused by the installer's completion and not by a message, so it is taken
        // from the device directly.
        auto frame = device.takeFrame();
        ASSERT_FALSE(frame.empty());
        FtReply r;
        r.data.assign(frame.begin() + VORPmsg::c_dataOffset, frame.end() - 1);
        if (success)
            EXPECT_EQ(r.function(), VorpFt::EOTR);
        else
            EXPECT_TRUE(r.isNak(VorpFt::NakIncomplete));
        EXPECT_EQ(r.fileType(), VorpFt::Firmware);
    }
}

// Object 4 is the boot ROM and goes to /dev/mtd0, which is erased first; object 2 is the kernel
// image and goes to /dev/hda1. Object 5 is refused. The commands are checked through the action
// log under the test root.
TEST_F(FlashInstallerTest, ImagesGoToTheirPartitionsThroughTheProxy)
{
    EXPECT_EQ(message(VorpFt::File_MemQry, { 4, 0 }).dword(6), 524288u);
    EXPECT_TRUE(message(VorpFt::File_MemQry, { 5, 0 }).isNak(VorpFt::NakRefused));
    EXPECT_EQ(sendFirmware(4, wellFormed(0x1234, image(2000))).function(), VorpFt::EOTR);
    EXPECT_EQ(sendFirmware(2, wellFormed(0x1234, image(10))).function(), VorpFt::EOTR);
    const std::string actions = sysroot.read("/var/log/hostActions.log");
    EXPECT_NE(actions.find("/usr/sbin/eraseall /dev/mtd0"), std::string::npos) << actions;
    EXPECT_NE(actions.find("cat /opt/qel/bootrom.bin > /dev/mtd0"), std::string::npos) << actions;
    EXPECT_NE(actions.find("cat /opt/qel/zImage.bin >/dev/hda1"), std::string::npos) << actions;
    // Written into the partition, the image file is not kept.
    EXPECT_FALSE(sysroot.exists("/opt/qel/bootrom.bin"));
}

TEST_F(FlashInstallerTest, ProgramAndRootFileSystem)
{
    EXPECT_EQ(sendFirmware(0, wellFormed(0x1234, image(500))).function(), VorpFt::EOTR);
    struct stat st { };
    ASSERT_EQ(stat(sysroot.path("/opt/qel/zev").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // Installing the root file system also changes the boot settings, which the next lines read
    // back.
    EXPECT_EQ(sendFirmware(3, wellFormed(0x1234, image(500))).function(), VorpFt::EOTR);
    char value[32] = {};
    // At most 31 characters are read into the zeroed array of 32, so the text stays terminated.
    EXPECT_GT(receiver.nv.getNv("bootroot", value, 31), 0);
    EXPECT_STREQ(value, "root=/dev/ram");
    // A wrong id is still refused after a successful install of the same object, so nothing
    // carries over from the earlier check.
    EXPECT_TRUE(sendFirmware(3, wellFormed(0x9999, image(500))).isNak(VorpFt::NakFirmwareId));
}

} // namespace
