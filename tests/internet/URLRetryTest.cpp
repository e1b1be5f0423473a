// A resource's counts without a server: retries with their doubling delay
// (which stops growing), the loading count that never falls below zero, and
// the completion event that goes once in mode "once".
#include "FetchTestSupport.h"

using namespace fetchtest;

namespace {

TEST_F(FetchTest, RetriesDoubleTheirDelayUpToTheLastArmedOne)
{
    std::shared_ptr<URL> url = URL::create("cam");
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
    std::shared_ptr<URL> url = URL::create("cam");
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

} // namespace
