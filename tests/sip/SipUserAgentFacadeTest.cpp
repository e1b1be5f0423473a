// The facade over the user agent: what it answers without one, and the
// re-registration once a call ends and lines 0 and 1 are idle.
#include "sip/SipUserAgent.h"

#include <gtest/gtest.h>

namespace {

class CountingAgent : public ISipUserAgent {
public:
    int configUpdates = 0;
    bool idle = true;
    bool reRegister = false;

    int EndCall(int) override { return 3; }
    bool AllLinesIdle() override { return idle; }
    void ConfigUpdate() override { ++configUpdates; }
    void setReRegisterAfterCallEnd(bool on) override { reRegister = on; }
    bool getReRegisterAfterCallEnd() override { return reRegister; }
};

TEST(SipUserAgentFacade, WithoutAnAgentCallsFailAndQueriesAnswerZero)
{
    SipUserAgent facade(nullptr);
    int id = 0;
    EXPECT_TRUE(facade.AllLinesIdle());
    EXPECT_EQ(facade.MakeCall("2001", 1, &id), -1);
    EXPECT_EQ(facade.Answer(1, &id), -1);
    EXPECT_EQ(facade.EndCall(0), -1);
    EXPECT_EQ(facade.DeclineCall(0), -1);
    EXPECT_EQ(facade.Hold(0), -1);
    EXPECT_EQ(facade.Transfer(0, 1), -1);
    EXPECT_EQ(facade.Redial(1), -1);
    EXPECT_EQ(facade.GetRegistrationState(), 0);
    EXPECT_FALSE(facade.IsCallActive());
    EXPECT_FALSE(facade.GetPrivacy());
    EXPECT_EQ(facade.GetLastNumber(), nullptr);
}

TEST(SipUserAgentFacade, EndCallReRegistersOnceWhenTheLinesAreIdle)
{
    auto* agent = new CountingAgent;
    SipUserAgent facade(agent);
    agent->reRegister = true;
    agent->idle = false;
    EXPECT_EQ(facade.EndCall(0), 3);
    EXPECT_EQ(agent->configUpdates, 0);
    EXPECT_TRUE(agent->reRegister) << "a call is still on line 0 or 1";
    agent->idle = true;
    EXPECT_EQ(facade.EndCall(1), 3);
    EXPECT_EQ(agent->configUpdates, 1);
    EXPECT_FALSE(agent->reRegister);
    EXPECT_EQ(facade.EndCall(1), 3);
    EXPECT_EQ(agent->configUpdates, 1) << "only while asked for";
}

} // namespace
