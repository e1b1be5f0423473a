#include "VorpFileTransferHarness.h"

#include "base/Logger.h"
#include "core/App.h"
#include "core/SetupInterface.h"
#include "phal/PHALKeeper.h"
#include "phal/SleepManager.h"
#include "settings/LocalInfo.h"
#include "support/FakePhal.h"
#include "support/LogSink.h"
#include "vorp/FileTransferRoom.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes randomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& c : b)
        c = uint8_t(gen());
    return b;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class FileReceiverTest : public FileTransferFixture {
protected:
    FtReply receiveRequest(const std::string& name, uint32_t size, uint32_t timeout = 0)
    {
        send(VorpFt::DiskFile, VorpFt::File_RxReq, FtBytes().u32(size).u32(timeout).text(name).bytes());
        return reply();
    }

    FtReply block(const Bytes& bytes)
    {
        send(VorpFt::DiskFile, VorpFt::Data, FtBytes().u16(uint16_t(bytes.size())).raw(bytes).bytes());
        return reply();
    }

    // The master's put: request, blocks of 1400, end marker; the last answer.
    FtReply put(const std::string& name, const Bytes& content)
    {
        FtReply r = receiveRequest(name, uint32_t(content.size()));
        EXPECT_EQ(r.function(), VorpFt::File_RxRsp);
        for (size_t at = 0; at < content.size(); at += 1400) {
            Bytes piece(content.begin() + at, content.begin() + std::min(content.size(), at + 1400));
            EXPECT_EQ(block(piece).function(), VorpFt::ACK);
        }
        send(VorpFt::DiskFile, VorpFt::EOT);
        return reply();
    }

    // The master's get: request, go-ahead, an acknowledgement per block.
    Bytes get(const std::string& name, uint16_t blockSize = 1400)
    {
        send(VorpFt::DiskFile, VorpFt::File_TxReq, FtBytes().u16(blockSize).text(name).bytes());
        FtReply info = reply();
        EXPECT_EQ(info.function(), VorpFt::File_TxInfo);
        const uint32_t size = info.dword(4);
        send(VorpFt::DiskFile, VorpFt::File_TxRsp, FtBytes().u32(0).bytes());
        Bytes out;
        for (int guard = 0; guard < 100000; ++guard) {
            FtReply r = reply();
            if (r.function() != VorpFt::Data) {
                EXPECT_EQ(r.function(), VorpFt::EOT);
                break;
            }
            const uint16_t n = r.word(4);
            EXPECT_LE(n, blockSize);
            out.insert(out.end(), r.data.begin() + 6, r.data.begin() + 6 + n);
            send(VorpFt::DiskFile, VorpFt::ACK);
        }
        EXPECT_EQ(out.size(), size);
        return out;
    }
};

class FileRoundTrip : public FileReceiverTest, public ::testing::WithParamInterface<size_t> { };

TEST_P(FileRoundTrip, PutThenGetGivesTheSameBytes)
{
    const Bytes content = randomBytes(GetParam(), unsigned(GetParam()));
    FtReply end = put("dir/file.bin", content);
    EXPECT_EQ(end.function(), VorpFt::EOTR);
    EXPECT_EQ(readFile(userPath("dir/file.bin")), std::string(content.begin(), content.end()));
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/Tempfile.dat"));
    EXPECT_EQ(get("dir/file.bin"), content);
    EXPECT_EQ(receiver.getState(), P7VORPFileTransfer::Idle);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileRoundTrip, ::testing::Values(0, 1, 1399, 1400, 1401, 5 * 1400 + 17),
    [](const auto& info) { return "Bytes" + std::to_string(info.param); });

TEST_F(FileReceiverTest, ReceiveAnswerCarriesBlockSizeAndTimeOut)
{
    FtReply r = receiveRequest("a.txt", 10, 0);
    EXPECT_EQ(r.dstSystem, c_master);
    EXPECT_EQ(r.data, (Bytes { 0, 4, 1, 3, 0x05, 0x78, 0, 0, 0xC3, 0x50 }));
    send(VorpFt::DiskFile, VorpFt::EOT);
    replies();
    FtReply capped = receiveRequest("a.txt", 10, 3000000);
    EXPECT_EQ(capped.dword(6), 1800000u);
}

TEST_F(FileReceiverTest, ReplacingKeepsTheOldFileUntilTheNewOneIsWhole)
{
    sysroot.write("/opt/qel/user/keep.txt", "old");
    receiveRequest("keep.txt", 3);
    EXPECT_EQ(block({ 'n', 'e', 'w' }).function(), VorpFt::ACK);
    EXPECT_EQ(sysroot.read("/opt/qel/user/keep.txt"), "old");
    send(VorpFt::DiskFile, VorpFt::EOT);
    EXPECT_EQ(reply().function(), VorpFt::EOTR);
    EXPECT_EQ(sysroot.read("/opt/qel/user/keep.txt"), "new");
}

TEST_F(FileReceiverTest, DataBeyondTheAnnouncedSizeIsRefusedAndTheOldFileKept)
{
    sysroot.write("/opt/qel/user/keep.txt", "old");
    receiveRequest("keep.txt", 2);
    EXPECT_TRUE(block({ 1, 2, 3 }).isNak(VorpFt::NakWrite));
    EXPECT_EQ(receiver.getState(), P7VORPFileTransfer::Idle);
    EXPECT_EQ(sysroot.read("/opt/qel/user/keep.txt"), "old");
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/Tempfile.dat"));
}

TEST_F(FileReceiverTest, BlockLongerThanItsMessageIsRefused)
{
    receiveRequest("x", 100);
    send(VorpFt::DiskFile, VorpFt::Data, FtBytes().u16(50).raw({ 1, 2, 3 }).bytes());
    EXPECT_TRUE(reply().isNak(VorpFt::NakWrite));
    EXPECT_EQ(receiver.getState(), P7VORPFileTransfer::Idle);
}

TEST_F(FileReceiverTest, SizeBeyondTheFreeSpaceIsRefused)
{
    receiver.free = 99;
    EXPECT_TRUE(receiveRequest("big", 100).isNak(VorpFt::NakNoSpace));
    EXPECT_EQ(receiver.getState(), P7VORPFileTransfer::Idle);
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/big"));
}

TEST_F(FileReceiverTest, ShortDiskBuffersInMemoryWhenTheOldFileMakesRoom)
{
    sysroot.write("/opt/qel/user/keep.txt", std::string(60, 'o'));
    receiver.free = 50;
    EXPECT_EQ(put("keep.txt", Bytes(100, 'n')).function(), VorpFt::EOTR);
    EXPECT_EQ(sysroot.read("/opt/qel/user/keep.txt"), std::string(100, 'n'));
    receiver.free = 10;
    EXPECT_TRUE(receiveRequest("keep.txt", 111).isNak(VorpFt::NakNoSpace));
    EXPECT_EQ(sysroot.read("/opt/qel/user/keep.txt"), std::string(100, 'n'));
}

TEST_F(FileReceiverTest, AReceiverThatBuffersInMemoryKeepsDiskFilesOffTheDiskUntilTheEnd)
{
    receiver.buffering = true;
    EXPECT_EQ(receiveRequest("mem.txt", 3).function(), VorpFt::File_RxRsp);
    EXPECT_EQ(block(Bytes { 'a', 'b', 'c' }).function(), VorpFt::ACK);
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/Tempfile.dat")) << "no temporary file while buffering";
    send(VorpFt::DiskFile, VorpFt::EOT);
    EXPECT_EQ(reply().function(), VorpFt::EOTR);
    EXPECT_EQ(sysroot.read("/opt/qel/user/mem.txt"), "abc");

    // A file too large to buffer goes to the disk when the disk holds it.
    receiver.free = int64_t(1) << 40;
    EXPECT_EQ(receiveRequest("huge.bin", P7VORPFileTransfer::c_maxMemoryBuffer + 1).function(), VorpFt::File_RxRsp);
    EXPECT_TRUE(sysroot.exists("/opt/qel/user/Tempfile.dat"));
}

TEST(FileReceiverInstall, AnImageReceivedInItsOwnPlaceStaysThere)
{
    // An installer whose object's file is the receiver's temporary file.
    class InPlace : public TestFileReceiver {
    public:
        using TestFileReceiver::TestFileReceiver;
        std::string GetFileNameForObject(uint8_t, uint8_t) override { return "/opt/qel/user/Tempfile.dat"; }
    };
    TempSysRoot sysroot;
    sysroot.write("/opt/qel/user/Tempfile.dat", "image");
    const ServiceSlot<SetupInterface> setup;
    InPlace receiver(nullptr, setup.ref(), false);
    EXPECT_EQ(receiver.PostProcessFirmwareTransferDiskFile(0, 0, "/opt/qel/user/Tempfile.dat"), 1);
    EXPECT_EQ(sysroot.read("/opt/qel/user/Tempfile.dat"), "image");
}

// Each step of a send is logged in the words of its state: before the
// go-ahead, or waiting for a block's acknowledgement.
TEST_F(FileReceiverTest, EachStepOfASendIsLogged)
{
    KvLogger* log = Logger::Instance()->categoryLogger(LogCat::VorpFileTransfer);
    const int level = kvLogGetLevel(log);
    kvLogSetLevel(log, 5);
    LogSink sink;
    sink.attach(log);
    sysroot.write("/opt/qel/user/three.txt", "abc");
    sysroot.write("/opt/qel/user/empty.txt", "");
    auto sendRequest = [&](const std::string& name) {
        send(VorpFt::DiskFile, VorpFt::File_TxReq, FtBytes().u16(1400).text(name).bytes());
        EXPECT_EQ(reply().function(), VorpFt::File_TxInfo);
        send(VorpFt::DiskFile, VorpFt::File_TxRsp, FtBytes().u32(0).bytes());
        replies();
    };
    sendRequest("three.txt");
    send(VorpFt::DiskFile, VorpFt::EOT);
    replies();
    send(VorpFt::DiskFile, VorpFt::NAK, FtBytes().u16(7).bytes());
    sendRequest("three.txt");
    send(VorpFt::DiskFile, VorpFt::ACK);
    replies();
    sendRequest("empty.txt");
    sink.detach(log);
    kvLogSetLevel(log, level);
    std::string all;
    for (const std::string& line : sink.lines())
        all += line + "\n";
    for (const char* line : { "File transfer FileTransfer_File_TxRsp", "Setting m_lFileTransferTimeout=50000",
             "File transfer read 3 bytes", "File transfer tx wait some other message received (NAKing)",
             "File transfer tx wait ack received a NAK aborting", "File transfer end of File",
             "File transfer tx End of File" })
        EXPECT_NE(all.find(line), std::string::npos) << line;
}

// Each block taken in is logged as acknowledged, as the steps of a send are.
TEST_F(FileReceiverTest, EachBlockOfAReceiveIsLoggedAsAcknowledged)
{
    KvLogger* log = Logger::Instance()->categoryLogger(LogCat::VorpFileTransfer);
    const int level = kvLogGetLevel(log);
    kvLogSetLevel(log, 5);
    LogSink sink;
    sink.attach(log);
    EXPECT_EQ(put("two.bin", Bytes(1401, 'x')).function(), VorpFt::EOTR);
    sink.detach(log);
    kvLogSetLevel(log, level);
    std::size_t acknowledged = 0;
    for (const std::string& line : sink.lines())
        acknowledged += line.find("File transfer ACK") != std::string::npos ? 1 : 0;
    EXPECT_EQ(acknowledged, 2u);
}

TEST_F(FileReceiverTest, TimeOutEndsTheTransferWithNak7)
{
    sysroot.write("/opt/qel/user/keep.txt", "old");
    receiveRequest("keep.txt", 3);
    clock.advance(49999);
    receiver.checkTimeout();
    EXPECT_TRUE(replies().empty());
    clock.advance(1);
    receiver.checkTimeout();
    FtReply r = reply();
    EXPECT_TRUE(r.isNak(VorpFt::NakTimeout));
    EXPECT_EQ(r.dstSystem, c_master);
    EXPECT_EQ(r.dstPort, 1);
    EXPECT_EQ(receiver.getState(), P7VORPFileTransfer::Idle);
    EXPECT_EQ(sysroot.read("/opt/qel/user/keep.txt"), "old");
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/Tempfile.dat"));
}

TEST_F(FileReceiverTest, EachBlockRestartsTheDeadline)
{
    receiveRequest("x", 2);
    clock.advance(40000);
    block({ 1 });
    clock.advance(40000);
    receiver.checkTimeout();
    EXPECT_TRUE(replies().empty());
    EXPECT_EQ(receiver.getState(), P7VORPFileTransfer::Receiving);
}

TEST_F(FileReceiverTest, OutOfStateMessages)
{
    send(VorpFt::DiskFile, VorpFt::Data, FtBytes().u16(1).raw({ 1 }).bytes());
    EXPECT_TRUE(replies().empty());
    receiveRequest("x", 2);
    EXPECT_TRUE(receiveRequest("y", 2).isNak(VorpFt::NakUnexpectedReceive));
    EXPECT_EQ(receiver.getState(), P7VORPFileTransfer::Receiving);
}

TEST_F(FileReceiverTest, AnotherPeerCannotInterleave)
{
    receiveRequest("x", 2);
    send(VorpFt::DiskFile, VorpFt::Data, FtBytes().u16(1).raw({ 1 }).bytes(), 7);
    EXPECT_TRUE(reply().isNak(VorpFt::NakRefused));
    send(VorpFt::Directory, VorpFt::Dir_Create, FtBytes().text("d").bytes(), c_master, 3);
    EXPECT_TRUE(reply().isNak(VorpFt::NakRefused));
    EXPECT_EQ(block({ 1, 2 }).function(), VorpFt::ACK);
}

TEST_F(FileReceiverTest, InvalidFileTypeIsRefused)
{
    send(VorpFt::IR, 0x0100);
    EXPECT_TRUE(reply().isNak(VorpFt::NakRefused));
}

TEST_F(FileReceiverTest, SendOfMissingFileIsRefused)
{
    send(VorpFt::DiskFile, VorpFt::File_TxReq, FtBytes().u16(1400).text("missing").bytes());
    EXPECT_TRUE(reply().isNak(VorpFt::NakOpen));
}

TEST_F(FileReceiverTest, BlockSizeZeroEndsAtTheGoAhead)
{
    sysroot.write("/opt/qel/user/f", "abc");
    send(VorpFt::DiskFile, VorpFt::File_TxReq, FtBytes().u16(0).text("f").bytes());
    reply();
    send(VorpFt::DiskFile, VorpFt::File_TxRsp, FtBytes().u32(0).bytes());
    EXPECT_EQ(reply().function(), VorpFt::EOT);
}

TEST_F(FileReceiverTest, AbsoluteNamesLandInTheUserArea)
{
    EXPECT_EQ(put("/etc/passwd", { 'x' }).function(), VorpFt::EOTR);
    EXPECT_EQ(sysroot.read("/opt/qel/user/etc/passwd"), "x");
    EXPECT_EQ(put("/opt/qel/user/b", { 'y' }).function(), VorpFt::EOTR);
    EXPECT_EQ(sysroot.read("/opt/qel/user/b"), "y");
    EXPECT_EQ(put("\\c\\d", { 'z' }).function(), VorpFt::EOTR);
    EXPECT_EQ(sysroot.read("/opt/qel/user/c/d"), "z");
}

// A link that stays in the user area is followed both ways: the project
// folder is the active profile's, reached through such a link beside it.
TEST_F(FileReceiverTest, ALinkThatStaysInTheUserAreaIsFollowed)
{
    ASSERT_EQ(mkdir(userPath("default").c_str(), 0755), 0);
    ASSERT_EQ(symlink("default", userPath("QELPanel").c_str()), 0);
    EXPECT_EQ(put("QELPanel/home.xml", { 'h' }).function(), VorpFt::EOTR);
    EXPECT_EQ(sysroot.read("/opt/qel/user/default/home.xml"), "h");
    send(VorpFt::DiskFile, VorpFt::File_TxReq, FtBytes().u16(1400).text("QELPanel/home.xml").bytes());
    EXPECT_EQ(reply().function(), VorpFt::File_TxInfo);
}

struct EscapeRow {
    const char* name;
    std::string path;
};

class FileEscape : public FileReceiverTest, public ::testing::WithParamInterface<EscapeRow> {
protected:
    void SetUp() override
    {
        sysroot.write("/outside/secret", "secret");
        symlink(sysroot.path("/outside").c_str(), userPath("linkdir").c_str());
        symlink(sysroot.path("/outside/secret").c_str(), userPath("linkfile").c_str());
    }
};

TEST_P(FileEscape, IsRefusedEveryWay)
{
    const std::string& path = GetParam().path;
    EXPECT_TRUE(receiveRequest(path, 1).isNak(VorpFt::NakOpen));
    send(VorpFt::DiskFile, VorpFt::File_TxReq, FtBytes().u16(1400).text(path).bytes());
    EXPECT_TRUE(reply().isNak(VorpFt::NakOpen));
    for (uint16_t f : { VorpFt::Dir_Remove, VorpFt::Dir_DeleteFile, VorpFt::Dir_Create }) {
        send(VorpFt::Directory, f, FtBytes().text(path).bytes());
        EXPECT_TRUE(reply().isNak(VorpFt::NakBadPath)) << f;
    }
    send(VorpFt::Directory, VorpFt::Dir_List, FtBytes().u16(1).text(path).bytes());
    EXPECT_TRUE(reply().isNak(VorpFt::NakBadPath));
    EXPECT_EQ(sysroot.read("/outside/secret"), "secret");
    EXPECT_EQ(receiver.getState(), P7VORPFileTransfer::Idle);
}

INSTANTIATE_TEST_SUITE_P(Names, FileEscape,
    ::testing::Values(EscapeRow { "DotDot", "../../outside/secret" },
        EscapeRow { "DotDotInside", "a/../../outside/secret" },
        EscapeRow { "DotDotBackslash", "..\\..\\outside\\secret" },
        EscapeRow { "DotDotUnderRoot", "/opt/qel/user/../../../outside/secret" },
        EscapeRow { "LinkedDirectory", "linkdir/secret" }, EscapeRow { "LinkedFile", "linkfile" },
        EscapeRow { "TooLong", std::string(600, 'a') }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileReceiverTest, DirectoryCreateRemoveAndDelete)
{
    auto dir = [&](uint16_t function, const std::string& path) {
        send(VorpFt::Directory, function, FtBytes().text(path).bytes());
        return reply();
    };
    EXPECT_EQ(dir(VorpFt::Dir_Create, "d").function(), VorpFt::ACK);
    EXPECT_TRUE(dir(VorpFt::Dir_Create, "d").isNak(VorpFt::NakDirExists));
    sysroot.write("/opt/qel/user/d/f", "1");
    EXPECT_TRUE(dir(VorpFt::Dir_Remove, "d").isNak(VorpFt::NakDirStillPresent));
    EXPECT_TRUE(dir(VorpFt::Dir_DeleteFile, "d").isNak(VorpFt::NakBadPath));
    EXPECT_EQ(dir(VorpFt::Dir_DeleteFile, "d/f").function(), VorpFt::ACK);
    EXPECT_TRUE(dir(VorpFt::Dir_DeleteFile, "d/f").isNak(VorpFt::NakBadPath));
    EXPECT_EQ(dir(VorpFt::Dir_Remove, "/d/").function(), VorpFt::ACK);
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/d"));
    EXPECT_EQ(dir(VorpFt::Dir_Remove, "d").function(), VorpFt::ACK) << "a directory already gone is removed";
    sysroot.write("/opt/qel/user/g", "1");
    EXPECT_TRUE(dir(VorpFt::Dir_Remove, "g").isNak(VorpFt::NakDirStillPresent)) << "a file is no directory";
    EXPECT_TRUE(dir(VorpFt::Dir_Remove, "/").isNak(VorpFt::NakDirStillPresent));
}

TEST_F(FileReceiverTest, ListingOfAnEmptyDirectoryHasHeaderAndTwoEntries)
{
    mkdir(userPath("e").c_str(), 0755);
    send(VorpFt::Directory, VorpFt::Dir_List, FtBytes().u16(0).text("e").bytes());
    auto all = replies();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].function(), VorpFt::Dir_Header);
    EXPECT_EQ(std::string(all[0].data.begin() + 20, all[0].data.end() - 1), "/opt/qel/user/e");
    for (int i : { 1, 2 }) {
        EXPECT_EQ(all[i].function(), VorpFt::Dir_Entry);
        EXPECT_EQ(all[i].dword(4), 1u);
        EXPECT_EQ(all[i].word(8), 2);
        EXPECT_EQ(all[i].word(10), i);
    }
}

TEST_F(FileReceiverTest, RecursiveListingIsPacedAndNamesAreRelative)
{
    for (int i = 0; i < 30; ++i)
        sysroot.write("/opt/qel/user/r/s/f" + std::to_string(i), "12345");
    send(VorpFt::Directory, VorpFt::Dir_List, FtBytes().u16(1).text("r").bytes());
    auto all = replies();
    // ".", "..", "s", and in s: ".", ".." and the 30 files.
    ASSERT_EQ(all.size(), 1u + 35u);
    int files = 0;
    for (size_t i = 1; i < all.size(); ++i) {
        EXPECT_EQ(all[i].word(8), 35);
        EXPECT_EQ(all[i].word(10), int(i));
        std::string name(all[i].data.begin() + 23, all[i].data.end() - 1);
        if (name.rfind("r/s/f", 0) == 0) {
            ++files;
            EXPECT_EQ(all[i].dword(12), 5u);
        }
    }
    EXPECT_EQ(files, 30);
    EXPECT_EQ(pauses, (std::vector<int> { 250 }));
}

// A sleep manager that counts what the receiver asks of it.
class CountingSleep : public SleepManager {
public:
    void suspendSleep(suspendPriority) override { ++held; }
    void resumeSleep(suspendPriority) override { --held; }
    int held = 0;
};

// Setup pages that count the transfer warnings they were asked to show.
class WarningSetup : public SetupInterface {
public:
    void showSetupPage() override { }
    void showWarningMessage(int message, int, bool, const GfString&) override { warnings.push_back(message); }
    std::vector<int> warnings;
};

class FileReceiverServices : public FileReceiverTest {
protected:
    void SetUp() override
    {
        phal.m_sleep = &sleep;
        PHALKeeper::getInstance()->setPhal(&phal);
        setup.held = &pages;
    }
    void TearDown() override { PHALKeeper::getInstance()->setPhal(nullptr); }
    CountingSleep sleep;
    FakePhal phal;
    WarningSetup pages;
};

TEST_F(FileReceiverServices, ASendHoldsSleepUntilEveryKindOfEnd)
{
    sysroot.write("/opt/qel/user/f.bin", std::string(3000, 'x'));
    get("f.bin");
    EXPECT_EQ(sleep.held, 0);
    // Refused by the master half-way.
    send(VorpFt::DiskFile, VorpFt::File_TxReq, FtBytes().u16(1400).text("f.bin").bytes());
    reply();
    EXPECT_EQ(sleep.held, 1);
    send(VorpFt::DiskFile, VorpFt::File_TxRsp, FtBytes().u32(0).bytes());
    reply();
    send(VorpFt::DiskFile, VorpFt::NAK, FtBytes().u16(0).bytes());
    EXPECT_EQ(sleep.held, 0);
    // Ended by the deadline.
    send(VorpFt::DiskFile, VorpFt::File_TxReq, FtBytes().u16(1400).text("f.bin").bytes());
    reply();
    clock.advance(50000);
    receiver.checkTimeout();
    EXPECT_TRUE(reply().isNak(VorpFt::NakTimeout));
    EXPECT_EQ(sleep.held, 0);
    // A missing file never holds it.
    send(VorpFt::DiskFile, VorpFt::File_TxReq, FtBytes().u16(1400).text("none").bytes());
    EXPECT_TRUE(reply().isNak(VorpFt::NakOpen));
    EXPECT_EQ(sleep.held, 0);
}

TEST_F(FileReceiverServices, RefusalsWarnOnThePanelExceptForTheManifest)
{
    send(VorpFt::DiskFile, VorpFt::File_TxReq, FtBytes().u16(1400).text("missing").bytes());
    EXPECT_TRUE(reply().isNak(VorpFt::NakOpen));
    EXPECT_EQ(pages.warnings, (std::vector<int> { 16 }));
    // A manifest the panel does not have is refused without a warning.
    send(VorpFt::DiskFile, VorpFt::File_TxReq, FtBytes().u16(1400).text("QELPanel/manifest.leq").bytes());
    EXPECT_TRUE(reply().isNak(VorpFt::NakOpen));
    EXPECT_EQ(pages.warnings, (std::vector<int> { 16 }));
    sysroot.write("/opt/qel/user/QELPanel/manifest.leq", "m");
    send(VorpFt::DiskFile, VorpFt::File_TxReq, FtBytes().u16(1400).text("QELPanel/manifest.leq").bytes());
    reply();
    clock.advance(50000);
    receiver.checkTimeout();
    EXPECT_TRUE(reply().isNak(VorpFt::NakTimeout));
    EXPECT_EQ(pages.warnings, (std::vector<int> { 16 }));
    // Codes 2, 3 and 16 never warn.
    send(VorpFt::Directory, VorpFt::Dir_Create, FtBytes().text("QELPanel").bytes());
    EXPECT_TRUE(reply().isNak(VorpFt::NakDirExists));
    EXPECT_EQ(pages.warnings, (std::vector<int> { 16 }));
}

struct PaceRow {
    const char* name;
    uint16_t connection;
    std::vector<int> pauses;
};

class ListingPace : public FileReceiverTest, public ::testing::WithParamInterface<PaceRow> { };

TEST_P(ListingPace, FollowsTheConnectionType)
{
    LocalInfo* info = LocalInfo::getInstance();
    const uint16_t before = info->get(&LocalRecord::deviceTrelnet);
    info->setDeviceTrelnet(GetParam().connection);
    for (int i = 0; i < 10; ++i)
        sysroot.write("/opt/qel/user/p/f" + std::to_string(i), "1");
    send(VorpFt::Directory, VorpFt::Dir_List, FtBytes().u16(0).text("p").bytes());
    EXPECT_EQ(replies().size(), 1u + 12u);
    EXPECT_EQ(pauses, GetParam().pauses);
    info->setDeviceTrelnet(before);
}

INSTANTIATE_TEST_SUITE_P(Connections, ListingPace,
    ::testing::Values(PaceRow { "Ethernet", 2, {} }, PaceRow { "Usb", 3, { 250, 250 } }, PaceRow { "Mesh", 4, {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileReceiverTest, FirmwareWithoutAnInstallerIsRefused)
{
    send(VorpFt::Firmware, VorpFt::File_MemQry, { 1, 0 });
    EXPECT_TRUE(reply().isNak(VorpFt::NakRefused));
}

// The room the files get, counted.
class CountingRoom : public FileTransferRoom {
public:
    void makeRoom() override { ++made; }
    int made = 0;
};

TEST_F(FileReceiverTest, TheFirstBatchMakesRoomOnceForAllThatFollow)
{
    CountingRoom room;
    FileTransferRoom::set(&room);
    send(VorpFt::DiskFile, VorpFt::BatchStart, FtBytes().u16(2).bytes());
    EXPECT_EQ(room.made, 1);
    send(VorpFt::DiskFile, VorpFt::BatchEnd);
    send(VorpFt::DiskFile, VorpFt::BatchStart, FtBytes().u16(1).bytes());
    EXPECT_EQ(room.made, 1);
    FileTransferRoom::set(nullptr);
}

TEST_F(FileReceiverTest, FuzzedStreamNeverBreaksTheReceiver)
{
    std::mt19937 gen(42);
    for (int i = 0; i < 3000; ++i) {
        const uint16_t types[] = { 0, 2, 4 };
        const uint16_t functions[] = { 1, 2, 3, 4, 6, 7, 0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106 };
        Bytes data = randomBytes(gen() % 40, unsigned(gen()));
        send(types[gen() % 3], functions[gen() % 13], data);
        if (gen() % 50 == 0)
            clock.advance(60000), receiver.checkTimeout();
        replies();
    }
    EXPECT_EQ(readFile(sysroot.path("/outside/nothing")), "");
}

} // namespace
