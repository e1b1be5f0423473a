#include "DispatchFakes.h"

#include "event/ComEventNotification.h"
#include "event/CommunicationDispatcher.h"
#include "support/LineCollector.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using Calls = std::vector<std::string>;

class RecordingSubscriber : public ComEventNotification {
public:
    RecordingSubscriber(std::string name, DispatchCallLog& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }

    void onMasterOnline() override { add("onMasterOnline", {}); }
    void onMasterOffline(int reason) override { add("onMasterOffline", { reason }); }
    void onConnectionStatus(int status) override { add("onConnectionStatus", { status }); }
    void onOnlineAddress(int system, int device) override { add("onOnlineAddress", { system, device }); }
    void onSetTimeAndDate() override { add("onSetTimeAndDate", {}); }
    void onSerialNumberChanged() override { add("onSerialNumberChanged", {}); }
    void onCustomEvent(int a, int b, int c, const nStringVariant* text) override
    {
        m_log.add(dispatchCall(m_name, "onCustomEvent", { a, b, c }, dispatchText(text)));
    }
    void onFTPError(int type, int code) override { add("onFTPError", { type, code }); }
    void onFTPReceiveStart(const char* name, uint32_t size) override { file("onFTPReceiveStart", name, { size }); }
    void onFTPReceiveUpdate(const char* name, uint32_t done, uint32_t total) override
    {
        file("onFTPReceiveUpdate", name, { done, total });
    }
    void onFTPReceiveComplete(const char* name, int success) override
    {
        file("onFTPReceiveComplete", name, { success });
    }
    void onFTPFileSize(const char* name, uint32_t size) override { file("onFTPFileSize", name, { size }); }
    void onFTPProgress(const char* name, uint32_t done, uint32_t total) override
    {
        file("onFTPProgress", name, { done, total });
    }
    void onFTPFileEnd(const char* name, uint32_t size) override { file("onFTPFileEnd", name, { size }); }
    void onFTPBatchStart(int count) override { add("onFTPBatchStart", { count }); }
    void onFTPBatchEnd() override { add("onFTPBatchEnd", {}); }
    void onFTPFileError(int a, int b) override { add("onFTPFileError", { a, b }); }

private:
    void add(const char* what, std::initializer_list<long> args) { m_log.add(dispatchCall(m_name, what, args)); }
    void file(const char* what, const char* name, std::initializer_list<long> args)
    {
        m_log.add(dispatchCall(m_name, what, args, name));
    }

    std::string m_name;
    DispatchCallLog& m_log;
};

class CommunicationDispatch : public ::testing::Test {
protected:
    DispatchCallLog log;
    CommunicationDispatcher com;
    RecordingSubscriber s1 { "s1", log }, s2 { "s2", log };
};

TEST_F(CommunicationDispatch, TheSameSubscriberTwiceTakesOneSlot)
{
    EXPECT_EQ(com.registerObject(&s1, ComMasterOnline), 0);
    EXPECT_EQ(com.registerObject(&s1, ComMasterOnline), 0);
    EXPECT_EQ(com.registerObject(&s2, ComMasterOnline), 0);
    EXPECT_EQ(com.getNotificationObject(ComMasterOnline, 0), &s1);
    EXPECT_EQ(com.getNotificationObject(ComMasterOnline, 1), &s2);
    com.masterOnline();
    EXPECT_EQ(log.take(), (Calls { "s1.onMasterOnline()", "s2.onMasterOnline()" }));
}

TEST_F(CommunicationDispatch, ATwelfthSubscriberOfAKindIsRefused)
{
    LineCollector lines;
    DispatchLogDetail detail { LogCat::Dispatcher };
    std::vector<std::unique_ptr<RecordingSubscriber>> subscribers;
    for (int i = 0; i < CommunicationDispatcher::c_slotCount; ++i) {
        subscribers.push_back(std::make_unique<RecordingSubscriber>("s", log));
        EXPECT_EQ(com.registerObject(subscribers.back().get(), ComSetTimeAndDate), 0);
    }
    EXPECT_EQ(com.registerObject(&s1, ComSetTimeAndDate), -1);
    EXPECT_EQ(lines.with("Too many registered objects in registerObject for ComEvent 3 (Max supported=11)").size(), 1u);
    EXPECT_EQ(com.registerObject(subscribers.front().get(), ComSetTimeAndDate), 0) << "already there";
}

TEST_F(CommunicationDispatch, KindsOutsideTheTableAreLoggedAndRefused)
{
    LineCollector lines;
    DispatchLogDetail detail { LogCat::Dispatcher };
    EXPECT_EQ(com.getNotificationObject(12, 0), nullptr);
    EXPECT_EQ(lines.with("Invalid ComEvent 12 in getNotificationObject").size(), 1u);
    EXPECT_EQ(com.setNotificationObject(-1, 0, &s1), -1);
    EXPECT_EQ(lines.with("Invalid ComEvent -1 in setNotificationObject").size(), 1u);
    EXPECT_EQ(com.setNotificationObject(0, 11, &s1), -1);
    EXPECT_EQ(com.setNotificationObject(ComConnectionStatus, 10, &s1), 0);
    EXPECT_EQ(com.getNotificationObject(ComConnectionStatus, 10), &s1);
}

struct BroadcastCase {
    const char* name;
    int kind;
    std::function<void(CommunicationDispatcher&)> broadcast;
    const char* call;
    friend void PrintTo(const BroadcastCase& c, std::ostream* os) { *os << c.name; }
};

class Broadcasts : public CommunicationDispatch, public ::testing::WithParamInterface<BroadcastCase> { };

TEST_P(Broadcasts, ReachTheSubscribersOfTheirKindInSlotOrder)
{
    const BroadcastCase& c = GetParam();
    com.setNotificationObject(c.kind, 4, &s1);
    com.setNotificationObject(c.kind, 2, &s2);
    RecordingSubscriber elsewhere { "elsewhere", log };
    com.registerObject(&elsewhere, c.kind == ComMasterOnline ? ComMasterOffline : ComMasterOnline);
    EXPECT_EQ(0, (c.broadcast(com), 0));
    EXPECT_EQ(log.take(), (Calls { std::string("s2.") + c.call, std::string("s1.") + c.call }));
}

INSTANTIATE_TEST_SUITE_P(Communication, Broadcasts,
    ::testing::Values(
        BroadcastCase { "MasterOnline", ComMasterOnline, [](auto& d) { d.masterOnline(); }, "onMasterOnline()" },
        BroadcastCase { "MasterOffline", ComMasterOffline, [](auto& d) { d.masterOffline(); }, "onMasterOffline(0)" },
        BroadcastCase {
            "OnlineAddress", ComOnlineAddress, [](auto& d) { d.onlineAddress(1, 10001); }, "onOnlineAddress(1,10001)" },
        BroadcastCase { "TimeAndDate", ComSetTimeAndDate, [](auto& d) { d.setTimeAndDate(); }, "onSetTimeAndDate()" },
        BroadcastCase { "SerialNumber", ComSerialNumberChanged, [](auto& d) { d.serialNumberChanged(); },
            "onSerialNumberChanged()" },
        BroadcastCase { "CustomEvent", ComCustomEvent,
            [](auto& d) {
                nStringVariant s = dispatchString("t");
                d.customEventReceived(1, 2, 3, &s);
            },
            "onCustomEvent(1,2,3,t)" },
        BroadcastCase {
            "ConnectionStatus", ComConnectionStatus, [](auto& d) { d.connectionStatus(4); }, "onConnectionStatus(4)" },
        BroadcastCase { "FtpError", ComFileTransfer, [](auto& d) { d.ftpError(2, 5); }, "onFTPError(2,5)" },
        BroadcastCase {
            "FtpReceiveStart", ComFileTransfer, [](auto& d) { d.ftpReceiveStart("f", 9); }, "onFTPReceiveStart(9,f)" },
        BroadcastCase { "FtpReceiveProgress", ComFileTransfer, [](auto& d) { d.ftpReceiveProgress("f", 3, 9); },
            "onFTPReceiveUpdate(3,9,f)" },
        BroadcastCase { "FtpReceiveComplete", ComFileTransfer, [](auto& d) { d.ftpReceiveComplete("f", 1); },
            "onFTPReceiveComplete(1,f)" },
        BroadcastCase { "FtpFileSize", ComFileTransfer, [](auto& d) { d.ftpFileSize("f", 9); }, "onFTPFileSize(9,f)" },
        BroadcastCase {
            "FtpProgress", ComFileTransfer, [](auto& d) { d.ftpProgress("f", 4, 9); }, "onFTPProgress(4,9,f)" },
        BroadcastCase { "FtpFileEnd", ComFileTransfer, [](auto& d) { d.ftpFileEnd("f", 9); }, "onFTPFileEnd(9,f)" },
        BroadcastCase { "FtpBatchStart", ComFileTransfer, [](auto& d) { d.ftpBatchStart(3); }, "onFTPBatchStart(3)" },
        BroadcastCase { "FtpBatchEnd", ComFileTransfer, [](auto& d) { d.ftpBatchEnd(); }, "onFTPBatchEnd()" },
        BroadcastCase {
            "FtpFileError", ComFileTransfer, [](auto& d) { d.ftpFileError(7, 8); }, "onFTPFileError(7,8)" }),
    [](const ::testing::TestParamInfo<BroadcastCase>& info) { return info.param.name; });

TEST_F(CommunicationDispatch, OnlineAndOfflineAreLogged)
{
    LineCollector lines;
    DispatchLogDetail detail { LogCat::Dispatcher };
    com.masterOnline();
    com.masterOffline();
    EXPECT_EQ(lines.with("CommunicationDispatcher::masterOnline").size(), 1u);
    EXPECT_EQ(lines.with("CommunicationDispatcher::masterOffline").size(), 1u);
}

TEST_F(CommunicationDispatch, RequestsGoToEveryRouterOfPortOne)
{
    DispatchTestRouter link { "link", log }, second { "second", log }, port2 { "port2", log };
    com.registerRouter(&link, 1);
    com.registerRouter(&second, 1);
    com.registerRouter(&port2, 2);
    link.answer = [](int request, void* data) {
        if (request == CommunicationDispatcher::GetSystemNumber)
            *static_cast<uint16_t*>(data) = 7;
        if (request == CommunicationDispatcher::GetDeviceNumber)
            *static_cast<uint16_t*>(data) = 10001;
    };
    uint16_t deviceSet = 0;
    int rfbState = 0;
    const struct tm* timeSeen = nullptr;
    second.answer = [&](int request, void* data) {
        if (request == CommunicationDispatcher::SetDeviceNumber)
            deviceSet = *static_cast<uint16_t*>(data);
        if (request == CommunicationDispatcher::SetRfbServerState)
            rfbState = *static_cast<int*>(data);
        if (request == CommunicationDispatcher::SendTimeDate)
            timeSeen = static_cast<const struct tm*>(data);
    };
    struct tm now { };
    com.sendMasterStatus();
    EXPECT_EQ(com.getSystemNumber(), 7);
    com.setDeviceNumber(10002);
    EXPECT_EQ(com.getDeviceNumber(), 10001);
    com.setRfbServerState(1);
    com.sendTimeDate(&now);
    EXPECT_EQ(log.take(),
        (Calls { "link.miscCommunication(1,null)", "second.miscCommunication(1,null)", "link.miscCommunication(3,null)",
            "second.miscCommunication(3,null)", "link.miscCommunication(11,null)", "second.miscCommunication(11,null)",
            "link.miscCommunication(12,null)", "second.miscCommunication(12,null)", "link.miscCommunication(13,null)",
            "second.miscCommunication(13,null)", "link.miscCommunication(7,null)",
            "second.miscCommunication(7,null)" }));
    EXPECT_EQ(deviceSet, 10002);
    EXPECT_EQ(rfbState, 1);
    EXPECT_EQ(timeSeen, &now);
}

TEST_F(CommunicationDispatch, GetRequestsWithoutARouterOnPortOneAnswerZero)
{
    DispatchTestRouter port2 { "port2", log };
    port2.answer = [](int, void* data) { *static_cast<uint16_t*>(data) = 5; };
    com.registerRouter(&port2, 2);
    EXPECT_EQ(com.getSystemNumber(), 0);
    EXPECT_EQ(com.getDeviceNumber(), 0);
    EXPECT_TRUE(log.take().empty());
}

TEST_F(CommunicationDispatch, TheMasterPasswordReachesTheLinkAndNeverTheLog)
{
    LineCollector lines;
    DispatchLogDetail detail { LogCat::Dispatcher, LogCat::Vorp, LogCat::Debug };
    DispatchTestRouter link { "link", log };
    const char* userSeen = nullptr;
    link.answer = [&](int request, void* data) {
        if (request == CommunicationDispatcher::SetUserPassword)
            userSeen = static_cast<const char*>(data);
    };
    com.registerRouter(&link, 1);
    com.setUserPassword("admin", "s3cr3t-Pass");
    EXPECT_EQ(log.take(), (Calls { "link.miscCommunication(6,s3cr3t-Pass)" }));
    EXPECT_STREQ(userSeen, "admin");
    for (const std::string& line : lines.lines())
        EXPECT_EQ(line.find("s3cr3t-Pass"), std::string::npos) << line;
}

} // namespace
