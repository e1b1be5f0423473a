// The user agent itself, without a service: how it starts its poll thread
// and what it asks of the call media path.
#include "sip/ZtSipUserAgent.h"
#include "core/App.h"
#include "core/IRtpStreamManager.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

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
    void SetUp() override
    {
        m_previous = App::getInstance()->getDspSound();
        App::getInstance()->setDspSound(&media);
    }
    void TearDown() override { App::getInstance()->setDspSound(m_previous); }

    MediaPath media;

private:
    IRtpStreamManager* m_previous = nullptr;
};

} // namespace

TEST_F(ZtSipUserAgentTest, ThePollThreadIsSpawnedByItsName)
{
    {
        ZtSipUserAgent agent;
    }
    EXPECT_NE(sysroot.read("/var/log/threads.log").find("Spawned Thread [ZtSipUserAgent]"), std::string::npos)
        << "spawned through the thread table, which gives it its priority and stack";
}

TEST_F(ZtSipUserAgentTest, ACallIsActiveWhenTheCallMediaPathCarriesOne)
{
    ZtSipUserAgent agent;
    // A direct media call has no line; a held call keeps its line but no
    // stream.
    media.active = true;
    EXPECT_TRUE(agent.IsCallActive());
    media.active = false;
    EXPECT_FALSE(agent.IsCallActive());
}
