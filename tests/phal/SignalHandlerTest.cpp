/*
 * Sends real signals to the test's own process and follows them to a handler object. The signal is
 * first taken in by SignalHandler, whose dispatch thread then calls the handler registered for
 * that number, so handlers run as ordinary code outside the signal itself. The deliver() helper
 * joins both sides by waiting for the dispatch counter to move before a test checks results.
 * Handlers live on the stack of their test, so each accepted registration is taken back before the
 * test returns.
 */
#include "phal/SignalHandler.h"

#include "phal/SignalEventHandler.h"
#include "support/Eventually.h"
#include "support/LineCollector.h"
#include "support/StartedThreadLine.h"
#include "support/TestDeadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace {

// Records where and how often it was called.
class CountingHandler : public SignalEventHandler {
public:
    using SignalEventHandler::SignalEventHandler;
    int handleSignal(int signum) override
    {
        m_thread = pthread_self();
        m_last = signum;
        // Raised after the thread has been stored, so whoever sees the new count also sees the
        // matching m_thread, which is not atomic itself.
        ++m_calls;
        return signum;
    }
    std::atomic<int> m_calls { 0 };
    std::atomic<int> m_last { 0 };
    pthread_t m_thread {};
};

// Raises the signal and waits until the dispatch thread has handled it.
void deliver(int signum)
{
    // Has to be read before the signal is sent. A quick dispatch would otherwise already be in the
    // count, and the wait for a change would run its full five seconds.
    unsigned long before = SignalHandler::dispatchedCount();
    ::kill(::getpid(), signum);
    eventually([&] { return SignalHandler::dispatchedCount() != before; }, std::chrono::seconds(5));
    // A fatal check leaves only this helper; the calling test goes on to its own checks.
    ASSERT_GT(SignalHandler::dispatchedCount(), before) << "signal " << signum << " not dispatched";
}

// A global, because the exit action is a plain function pointer and can't carry a reference to a
// local variable.
std::string s_exitReason;
void recordExit(const GfString& reason)
{
    s_exitReason = std::string(reason);
}

TEST(SignalHandler, TheHandlerRunsOnTheDispatchThreadNotInTheSignal)
{
    TestDeadline deadline(20);
    CountingHandler handler("usr2");
    SignalHandler* signals = SignalHandler::getInstance();
    // Null says that no handler was registered for this number before.
    EXPECT_EQ(signals->registerHandler(SIGUSR2, &handler), nullptr);
    deliver(SIGUSR2);
    EXPECT_EQ(handler.m_calls.load(), 1);
    EXPECT_EQ(handler.m_last.load(), SIGUSR2);
    EXPECT_FALSE(pthread_equal(handler.m_thread, pthread_self()));
    signals->unregisterHandler(SIGUSR2);
}

// The first use makes the instance and starts its dispatch thread (each test
// runs in a process of its own): the handler runs on the thread its start
// line names.
TEST(SignalHandler, TheDispatchThreadIsTheOneItsStartLineNames)
{
    TestDeadline deadline(20);
    // Comes before getInstance, because the start line looked for below is logged when the first
    // use starts the thread.
    Logger::Instance()->Enable("phal");
    LineCollector lines;
    CountingHandler handler("usr2");
    SignalHandler* signals = SignalHandler::getInstance();
    signals->registerHandler(SIGUSR2, &handler);
    deliver(SIGUSR2);
    signals->unregisterHandler(SIGUSR2);
    EXPECT_EQ(startedThreadsName(lines.lines(), "SignalHandler"), "SignalHandler");
    const std::vector<std::string> started = lines.with("Started thread[SignalHandler], tid[");
    ASSERT_EQ(started.size(), 1u);
    // Ties the logged number to the thread that really ran the handler, which the name alone would
    // not prove.
    EXPECT_NE(
        started.front().find("tid[" + std::to_string(static_cast<KvTid>(handler.m_thread)) + "]"), std::string::npos);
    Logger::Instance()->Disable("phal");
}

TEST(SignalHandler, ASecondRegistrationReplacesAndReturnsTheFirst)
{
    TestDeadline deadline(20);
    CountingHandler first("first");
    CountingHandler second("second");
    SignalHandler* signals = SignalHandler::getInstance();
    signals->registerHandler(SIGUSR2, &first);
    // The earlier handler is handed back and not called any more; the caller still owns it and
    // could register it again.
    EXPECT_EQ(signals->registerHandler(SIGUSR2, &second), &first);
    deliver(SIGUSR2);
    EXPECT_EQ(first.m_calls.load(), 0);
    EXPECT_EQ(second.m_calls.load(), 1);
    signals->unregisterHandler(SIGUSR2);
}

TEST(SignalHandler, NumbersOutsideTheTableAreRefused)
{
    CountingHandler handler("x");
    struct sigaction before;
    // With a null new action sigaction only reads the current one. SIGRTMAX is 64 on Linux, the
    // neighbour of the refused 65, so its setting must be the same before and after.
    sigaction(SIGRTMAX, nullptr, &before);
    EXPECT_EQ(SignalHandler::getInstance()->registerHandler(65, &handler), nullptr);
    EXPECT_EQ(SignalHandler::getInstance()->registerHandler(-1, &handler), nullptr);
    struct sigaction after;
    sigaction(SIGRTMAX, nullptr, &after);
    EXPECT_EQ(before.sa_handler, after.sa_handler);
}

TEST(SignalHandler, AfterUnregisteringOnlyTheDispatcherLogs)
{
    TestDeadline deadline(20);
    LineCollector lines;
    CountingHandler handler("gone");
    SignalHandler* signals = SignalHandler::getInstance();
    signals->registerHandler(SIGUSR2, &handler);
    EXPECT_EQ(signals->unregisterHandler(SIGUSR2), 0);
    // The signal is still taken in after unregistering. Under the default action SIGUSR2 would end
    // the process, and this test with it.
    deliver(SIGUSR2);
    EXPECT_EQ(handler.m_calls.load(), 0);
    EXPECT_FALSE(lines.with("===== static SignalHandler::dispatcher (signum=12) =====").empty());
}

TEST(SignalHandler, AFloodOfSignalsIsHandledWithoutLosingTheDispatcher)
{
    TestDeadline deadline(20);
    CountingHandler handler("flood");
    SignalHandler::getInstance()->registerHandler(SIGUSR2, &handler);
    // Ordinary signals don't queue: one that arrives while the same number is pending is merged
    // with it. The number of calls is therefore unknown, and only a lower bound of one can be
    // checked. The delivery after the loop shows that the dispatch thread still works.
    for (int i = 0; i < 2000; ++i)
        ::kill(::getpid(), SIGUSR2);
    deliver(SIGUSR2);
    SignalHandler::getInstance()->unregisterHandler(SIGUSR2);
    EXPECT_GE(handler.m_calls.load(), 1);
}

TEST(SignalHandler, TheBaseHandlerEndsTheApplicationWithItsName)
{
    TestDeadline deadline(20);
    // The base handler would otherwise end the test process. The replacement only notes the
    // reason, and the previous action is put back before the check.
    SignalEventHandler::ExitAction previous = SignalEventHandler::setExitAction(&recordExit);
    SignalEventHandler handler("Received signal SIGUSR2");
    SignalHandler::getInstance()->registerHandler(SIGUSR2, &handler);
    deliver(SIGUSR2);
    SignalHandler::getInstance()->unregisterHandler(SIGUSR2);
    SignalEventHandler::setExitAction(previous);
    EXPECT_EQ(s_exitReason, "Received signal SIGUSR2");
}

} // namespace
