// A resource's counts without a server: retries with their doubling delay
// (which stops growing), the loading count that never falls below zero, and
// the completion event that goes once in mode "once", and the frames of a
// stream that yield to call audio (a sleep of the reporting thread, seen as
// its voluntary context switch).
#include "FetchTestSupport.h"

#include "core/ISipUserAgent.h"
#include "core/IntercomInterface.h"
#include "phal/PHALKeeper.h"
#include "support/FakePhal.h"

#include <sys/resource.h>

using namespace fetchtest;

namespace {

TEST_F(FetchTest, RetriesDoubleTheirDelayUpToTheLastArmedOne)
{
    std::shared_ptr<URL> url = URL::create("cam", urlServices(), programTimers());
    int expected = URL::c_firstRetryDelayMs;
    for (int failure = 1; failure <= 40; ++failure) {
        url->loaded("cam", false, true, true);
        EXPECT_EQ(url->getRetryCount(), failure);
        expected = std::min(expected * 2, URL::c_maxRetryDelayMs);
        EXPECT_EQ(url->getRetryDelayMs(), expected) << failure;
    }
    EXPECT_GT(url->getRetryDelayMs(), 0);
    url->loaded("cam", true, false, true);
    EXPECT_EQ(url->getRetryCount(), 0);
    EXPECT_EQ(url->getRetryDelayMs(), URL::c_firstRetryDelayMs);
}

TEST_F(FetchTest, LoadingCountStaysAtZeroAndOnceReportsOnce)
{
    std::shared_ptr<URL> url = URL::create("cam", urlServices(), programTimers());
    url->setCompleteMode("once");
    url->decLoadingCount();
    EXPECT_EQ(url->getLoadingCount(), 0);
    url->incLoadingCount();
    url->loaded("cam", false, false, false);
    url->loaded("cam", false, false, false);
    EXPECT_EQ(url->getLoadingCount(), 0);
    EXPECT_EQ(master.texts(), std::vector<std::string> { "cam" });
    EXPECT_EQ(url->getCompleteMode(), 0);
}

struct CallAudioRow {
    const char* name;
    bool platformSip;
    bool platformIntercom;
    bool intercomAudio;
    bool sipCall;
    bool yields;
};

class CallPlatform : public FakePhal {
public:
    bool supportsSip() override { return sip; }
    bool supportsIntercom() override { return intercom; }
    bool sip = false;
    bool intercom = false;
};

class Intercom : public IntercomInterface {
public:
    bool isAudioActive() override { return audio; }
    bool audio = false;
};

class SipAgent : public ISipUserAgent {
public:
    bool IsCallActive() override { return call; }
    bool call = false;
};

class CallAudio : public FetchTest, public ::testing::WithParamInterface<CallAudioRow> {
protected:
    void SetUp() override
    {
        FetchTest::SetUp();
        PHALKeeper::getInstance()->setPhal(&platform);
        // The resource's own: the application's registry holds neither.
        g_intercom.held = &intercom;
        g_sipUserAgent.held = &sip;
    }
    void TearDown() override
    {
        PHALKeeper::getInstance()->setPhal(nullptr);
        FetchTest::TearDown();
    }

    CallPlatform platform;
    Intercom intercom;
    SipAgent sip;
};

TEST_P(CallAudio, MotionFramesYieldOnlyToTheOtherCallKind)
{
    const CallAudioRow& row = GetParam();
    platform.sip = row.platformSip;
    platform.intercom = row.platformIntercom;
    intercom.audio = row.intercomAudio;
    sip.call = row.sipCall;
    std::shared_ptr<URL> url = URL::create("cam", urlServices(), programTimers());
    EXPECT_EQ(url->callAudioActive(), row.yields);
    // A frame that yields gives up the processor: the thread that reports it
    // sleeps once (a voluntary switch); one that does not never blocks.
    rusage before {};
    rusage after {};
    ASSERT_EQ(::getrusage(RUSAGE_THREAD, &before), 0);
    url->loaded("cam", false, true, false);
    ASSERT_EQ(::getrusage(RUSAGE_THREAD, &after), 0);
    if (row.yields)
        EXPECT_GT(after.ru_nvcsw, before.ru_nvcsw) << "the frame did not yield";
    else
        EXPECT_EQ(after.ru_nvcsw, before.ru_nvcsw) << "the frame yielded";
}

INSTANTIATE_TEST_SUITE_P(Rows, CallAudio,
    ::testing::Values(CallAudioRow { "Idle", true, true, false, false, false },
        CallAudioRow { "IntercomAudioOnASipPlatform", true, false, true, false, true },
        CallAudioRow { "SipCallOnAnIntercomPlatform", false, true, false, true, true },
        CallAudioRow { "IntercomAudioWithoutSip", false, true, true, false, false },
        CallAudioRow { "SipCallWithoutTheIntercom", true, false, false, true, false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
