// The user agent itself, without a service: how it starts its poll thread,
// what it asks of the call media path and what it logs of what the stack
// hands over.
#include "sip/ZtSipUserAgent.h"
#include "SipServiceSlots.h"
#include "core/IRtpStreamManager.h"
#include "sip/ztsip_dialog.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_service.h"
#include "support/CategoryLogLines.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Carries no media; only the active flag matters. It is atomic because the agent runs a poll
// thread beside the test that sets it.
class MediaPath : public IRtpStreamManager {
public:
    int startStream(uint32_t, int, int, int, int, const char*) override { return 0; }
    bool EndStream(const char*) override { return false; }
    void modifyCommand(const char*, int, int, int, int, int) override { }
    void DtmfSend(int, int, int) override { }
    bool isCallActive() override { return active; }

    std::atomic<bool> active { false };
};

class ZtSipUserAgentTest : public SysRootTest {
protected:
    // Must happen before slots.services() is handed to an agent, which is why it is done here and
    // the agents are built in the test bodies. They are locals there, so the media path outlives
    // them.
    void SetUp() override { slots.callAudio = &media; }

    MediaPath media;
    // The agent's own: the application's registry holds no call audio.
    SipServiceSlots slots;
};

} // namespace

TEST_F(ZtSipUserAgentTest, ThePollThreadIsSpawnedByItsName)
{
    {
        // The inner block ends the agent's life before the log is read.
        ZtSipUserAgent agent { slots.services() };
    }
    EXPECT_NE(sysroot.read("/var/log/threads.log").find("Spawned Thread [ZtSipUserAgent]"), std::string::npos)
        << "spawned through the thread table, which gives it its priority and stack";
}

TEST_F(ZtSipUserAgentTest, ACallIsActiveWhenTheCallMediaPathCarriesOne)
{
    ZtSipUserAgent agent { slots.services() };
    // A direct media call has no line; a held call keeps its line but no
    // stream.
    media.active = true;
    // No line is in use in this test, so the answer can only come from the media path, and it
    // follows the flag both ways.
    EXPECT_TRUE(agent.IsCallActive());
    media.active = false;
    EXPECT_FALSE(agent.IsCallActive());
}

struct ReceivedRow {
    const char* name;
    uint32_t type;
    uint16_t status;
    // Null means a message without a body.
    const char* body;
    std::vector<std::string> logged;
    // Empty means there is nothing to check for absence.
    std::string notLogged;
};

// Found by GoogleTest by its name and signature; a failing row then prints its name instead of the
// raw bytes of the struct.
void PrintTo(const ReceivedRow& row, std::ostream* os)
{
    *os << row.name;
}

class ZtSipUserAgentReceived : public ZtSipUserAgentTest, public ::testing::WithParamInterface<ReceivedRow> { };

// What the stack hands over outside any line, as the debug log tells it.
TEST_P(ZtSipUserAgentReceived, IsLogged)
{
    const ReceivedRow& row = GetParam();
    ZtSipUserAgent agent { slots.services() };
    CategoryLogLines lines("sip");
    ztsip_msg* message = ZTSIP_MsgCreate(1);
    ASSERT_NE(message, nullptr);
    message->type = row.type;
    message->status_code = row.status;
    if (row.body) {
        // The length leaves out the terminating zero and the copy has none, so whoever reads the
        // body must go by content_length.
        message->content_length = static_cast<uint32_t>(std::strlen(row.body));
        message->body = static_cast<uint8_t*>(std::malloc(message->content_length));
        std::memcpy(message->body, row.body, message->content_length);
    }
    ztsip_serv service {};
    ztsip_dialog dialog {};
    agent.ProcessSipMessage(&service, message, &dialog);
    for (const std::string& line : row.logged)
        EXPECT_TRUE(lines.contains(line)) << line;
    if (!row.notLogged.empty()) {
        EXPECT_FALSE(lines.contains(row.notLogged)) << row.notLogged;
    }
}

// The first body is 14 bytes long: "Door open" is 9, the backslash 1, %s 2 and the line end 2.
// Backslash and line end are logged as hex escapes, which keeps the entry on one line, and %s
// comes out unchanged, so the body is not taken as a format. That row also shows that a request
// with status 0 is logged without a status_code field.
INSTANTIATE_TEST_SUITE_P(Rows, ZtSipUserAgentReceived,
    ::testing::Values(
        ReceivedRow { "MessageBodyInQuotes", ZTSIP_METHOD_MESSAGE, 0, "Door open\\%s\r\n",
            { "ZTAPP RECEIVE msg: method=MESSAGE", "ZTSIP_METHOD_MESSAGE: MESSAGE recevied: length 14 text",
                "\"Door open\\x5C%s\\x0D\\x0A\"" },
            "method=MESSAGE  status_code" },
        ReceivedRow { "PublishBody", ZTSIP_METHOD_PUBLISH, 0, "busy",
            { "ZTSIP_METHOD_PUBLISH: PUBLISH recevied: length 4 text", "\"busy\"" }, "" },
        ReceivedRow { "PortConfigErrorWithoutLine", ZTSIP_METHOD_LOCAL_STATUS, ZTSIP_LOCAL_STATUS_PORT_CONFIG_ERR,
            nullptr,
            { "ZTAPP RECEIVE msg: method=METHOD_LOCAL_STATUS  status_code=33",
                "ZTSIP_LOCAL_STATUS_PORT_CONFIG_ERR: >>> DISCONNECTED connId=3 <<<",
                "ZTSIP_LOCAL_STATUS_PORT_CONFIG_ERR: pDialogContext was null" },
            "" }),
    [](const ::testing::TestParamInfo<ReceivedRow>& i) { return i.param.name; });
