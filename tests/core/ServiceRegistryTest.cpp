/*
 * Fake services are registered with the application to show who deletes them and when: it owns
 * what it is given, deletes a service that is replaced or cleared, and deletes the rest when it is
 * destroyed. An object registered under two services is deleted once, after its last registration
 * goes. The fakes count their deletions in a struct owned by the test, which can still be read
 * when they are gone.
 */
#include "support/CoreTestSupport.h"

#include "core/ISipUserAgent.h"
#include "core/IntercomInterface.h"
#include "core/SoundManagerInterface.h"
#include "core/ZeroConfInterface.h"

namespace {

struct Lifetimes {
    int deleted = 0;
};

class FakeSoundManager : public SoundManagerInterface {
public:
    explicit FakeSoundManager(Lifetimes* lifetimes)
        : m_lifetimes(lifetimes)
    {
    }
    ~FakeSoundManager() override { ++m_lifetimes->deleted; }

private:
    Lifetimes* m_lifetimes;
};

// One object behind two services, as the platform's SIP user agent is.
class FakeUserAgent : public IntercomInterface, public ISipUserAgent {
public:
    explicit FakeUserAgent(Lifetimes* lifetimes)
        : m_lifetimes(lifetimes)
    {
    }
    ~FakeUserAgent() override { ++m_lifetimes->deleted; }

private:
    Lifetimes* m_lifetimes;
};

using ServiceRegistry = AppTest;

TEST_F(ServiceRegistry, UnregisteredServicesReadAsNull)
{
    EXPECT_EQ(app->getZeroConf(), nullptr);
    EXPECT_EQ(app->getSoundManager(), nullptr);
    EXPECT_EQ(app->getSetup(), nullptr);
    EXPECT_EQ(app->getDspSound(), nullptr);
    EXPECT_EQ(app->getProfileManager(), nullptr);
}

TEST_F(ServiceRegistry, SecondSoundManagerDeletesTheFirst)
{
    Lifetimes lifetimes;
    auto* first = new FakeSoundManager(&lifetimes);
    app->setSoundManager(first);
    EXPECT_EQ(app->getSoundManager(), first);
    auto* second = new FakeSoundManager(&lifetimes);
    app->setSoundManager(second);
    EXPECT_EQ(lifetimes.deleted, 1);
    EXPECT_EQ(app->getSoundManager(), second);
    app.reset();
    EXPECT_EQ(lifetimes.deleted, 2);
}

TEST_F(ServiceRegistry, RegisteringTheSameObjectAgainKeepsIt)
{
    Lifetimes lifetimes;
    auto* sound = new FakeSoundManager(&lifetimes);
    app->setSoundManager(sound);
    // Replacing a service deletes the old one, so setting the same pointer must be recognised or
    // the application would keep a deleted object.
    app->setSoundManager(sound);
    EXPECT_EQ(lifetimes.deleted, 0);
    EXPECT_EQ(app->getSoundManager(), sound);
    app.reset();
    EXPECT_EQ(lifetimes.deleted, 1);
}

TEST_F(ServiceRegistry, ObjectUnderTwoServicesGoesWithTheLast)
{
    Lifetimes lifetimes;
    auto* agent = new FakeUserAgent(&lifetimes);
    app->setIntercom(agent);
    app->setSipUserAgent(agent);
    // Clearing one service must look for the object under the others before deleting it; here the
    // SIP user agent still refers to it.
    app->setIntercom(nullptr);
    EXPECT_EQ(lifetimes.deleted, 0) << "still the SIP user agent";
    EXPECT_EQ(app->getSipUserAgent(), agent);
    app->setSipUserAgent(nullptr);
    EXPECT_EQ(lifetimes.deleted, 1);
}

TEST_F(ServiceRegistry, ApplicationDeletesEachServiceOnce)
{
    Lifetimes lifetimes;
    auto* agent = new FakeUserAgent(&lifetimes);
    app->setIntercom(agent);
    app->setSipUserAgent(agent);
    app->setSoundManager(new FakeSoundManager(&lifetimes));
    app.reset();
    // Three registrations but two objects: the agent counts once, the sound manager once.
    EXPECT_EQ(lifetimes.deleted, 2);
}

} // namespace
