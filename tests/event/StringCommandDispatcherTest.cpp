/*
 * Drives a StringCommandDispatcher through fake routers and elements that write their calls into
 * one shared log, and compares that log with the expected text. Taking the log also empties it, so
 * a later comparison sees only newer calls. Registering a handler gives a port a record whose gate
 * holds back outgoing strings until a command starting with RXON arrives; commands going out pass
 * regardless. The other tests cover which handler gets incoming text, custom events for port zero
 * and the sorted order of the port records.
 */
#include "DispatchFakes.h"

#include "event/StringCommandDispatcher.h"
#include "support/LineCollector.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Calls = std::vector<std::string>;

// Lives at namespace scope so that the hook lambda needs no capture; it outlasts a test, so the
// fixture's constructor sets it back to zero.
std::atomic<int> g_startupStrings { 0 };

class StringDispatch : public ::testing::Test {
protected:
    // Only ports 1 and 2 get a router here; r9 and r0 stay unregistered until a test about the
    // proxy port needs them.
    StringDispatch()
    {
        g_startupStrings = 0;
        strings.setStartupStringHook([] { ++g_startupStrings; });
        strings.registerRouter(&r1, 1);
        strings.registerRouter(&r2, 2);
    }

    int send(uint16_t port, const char* text)
    {
        nStringVariant s = dispatchString(text);
        return strings.sendString(port, &s);
    }
    // RXON is recognised only with string type 1, the default here; the gate cases pass 2 to show
    // the difference.
    void command(uint16_t port, const char* text, uint32_t type = 1)
    {
        nStringVariant s = dispatchString(text, type);
        strings.receiveCommand(port, &s);
    }

    // Declared before the routers and elements that write to it, so it is constructed first and
    // destroyed last.
    DispatchCallLog log;
    StringCommandDispatcher strings;
    DispatchTestRouter r1 { "r1", log }, r2 { "r2", log }, r9 { "r9", log }, r0 { "r0", log };
    DispatchTestElement parser { "parser", log }, other { "other", log };
};

TEST_F(StringDispatch, StringsToAPortWithAHandlerAreNotSentBeforeRxon)
{
    // The two flags choose the roles: false, true makes the element the command handler, and true,
    // false makes it the string handler.
    strings.registerHandler(&parser, 1, false, true);
    // A held back string still returns 0, so only the log shows that no router was called.
    EXPECT_EQ(send(1, "one"), 0);
    EXPECT_EQ(send(1, "two"), 0);
    EXPECT_TRUE(log.take().empty());

    command(1, "RXON");
    EXPECT_TRUE(log.take().empty()) << "what was sent before the gate opened is gone";
    EXPECT_EQ(g_startupStrings, 1);
    EXPECT_EQ(send(1, "three"), 0);
    EXPECT_EQ(log.take(), (Calls { "r1.stringInput(1,three)" }));
}

TEST_F(StringDispatch, APortWithoutARecordSendsAtOnce)
{
    strings.registerHandler(&parser, 1, false, true);
    EXPECT_EQ(send(2, "now"), 0);
    EXPECT_EQ(log.take(), (Calls { "r2.stringInput(2,now)" }));
    // With no gate in the way the router's own result comes back to the sender.
    r2.result = -1;
    EXPECT_EQ(send(2, "fails"), -1);
    log.take();
    // A null string gives -1 even on port 1, whose closed gate answers 0 for a real string.
    EXPECT_EQ(strings.sendString(1, nullptr), -1);
    EXPECT_TRUE(log.take().empty());
}

struct GateCase {
    const char* name;
    const char* text;
    uint32_t type;
    bool opens;
    // GoogleTest finds this by argument lookup and prints the row's name instead of the bytes of
    // the struct.
    friend void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }
};

class GateCases : public StringDispatch, public ::testing::WithParamInterface<GateCase> { };

// Exactly one call is expected either way: an opening RXON is swallowed and the string goes out,
// while any other command reaches the parser and the string is held back.
TEST_P(GateCases, OpenOrHandOn)
{
    strings.registerHandler(&parser, 1, false, true);
    command(1, GetParam().text, GetParam().type);
    send(1, "s");
    Calls calls = log.take();
    if (GetParam().opens) {
        EXPECT_EQ(calls, (Calls { "r1.stringInput(1,s)" }));
        EXPECT_EQ(g_startupStrings, 1);
    } else {
        EXPECT_EQ(calls, (Calls { "parser.command(1," + std::string(GetParam().text) + ")" }));
        EXPECT_EQ(g_startupStrings, 0);
    }
}

// Four characters decide, with case respected: "RXON-more" opens the gate, while "RXO" is too
// short and "rxon" differs.
INSTANTIATE_TEST_SUITE_P(String, GateCases,
    ::testing::Values(GateCase { "Exact", "RXON", 1, true }, GateCase { "AsPrefix", "RXON-more", 1, true },
        GateCase { "LowerCaseIsACommand", "rxon", 1, false }, GateCase { "ShorterIsACommand", "RXO", 1, false },
        GateCase { "OtherStringTypeIsACommand", "RXON", 2, false }, GateCase { "PlainCommand", "PAGE-Main", 1, false }),
    [](const ::testing::TestParamInfo<GateCase>& info) { return info.param.name; });

TEST_F(StringDispatch, EveryRxonCallsTheStartupHookAndARxonOnAPortWithoutRecordMakesOne)
{
    command(3, "RXON");
    command(3, "RXON");
    EXPECT_EQ(g_startupStrings, 2);
    ASSERT_NE(strings.portPtrGet(3), nullptr);
    EXPECT_EQ(strings.portPtrGet(3)->receiveOn, 1);
    EXPECT_EQ(strings.portPtrGet(3)->commandHandler, nullptr);
}

TEST_F(StringDispatch, ReceivedStringsGoToTheStringHandlerOrAreDropped)
{
    // Port 1 has only a command handler and port 2 no record, so both strings are dropped rather
    // than passed to the parser.
    strings.registerHandler(&parser, 1, false, true);
    nStringVariant s = dispatchString("hello");
    strings.receiveString(1, &s);
    strings.receiveString(2, &s);
    EXPECT_TRUE(log.take().empty());
    strings.registerHandler(&other, 1, true, false);
    strings.receiveString(1, &s);
    command(1, "^TXT-1,0,x");
    EXPECT_EQ(log.take(), (Calls { "other.stringReceived(1,hello)", "parser.command(1,^TXT-1,0,x)" }))
        << "a string handler keeps the command handler";
}

TEST_F(StringDispatch, ASecondCommandHandlerReplacesTheFirst)
{
    strings.registerHandler(&parser, 1, false, true);
    strings.registerHandler(&other, 1, false, true);
    command(1, "@PPN-x");
    EXPECT_EQ(log.take(), (Calls { "other.command(1,@PPN-x)" }));
}

TEST_F(StringDispatch, CommandsGoToEveryRouterOfThePort)
{
    DispatchTestRouter r1b { "r1b", log };
    strings.registerRouter(&r1b, 1);
    strings.registerHandler(&parser, 1, false, true); // the gate is for strings only
    nStringVariant s = dispatchString("go");
    // One router fails and the other does not; both are still called, and the failure is what the
    // caller gets.
    r1b.result = -1;
    EXPECT_EQ(strings.sendCommand(1, &s), -1);
    EXPECT_EQ(log.take(), (Calls { "r1.commandInput(1,go)", "r1b.commandInput(1,go)" }));
}

TEST_F(StringDispatch, CustomEventsOfPortZeroGoToTheProxyPortOnly)
{
    strings.registerRouter(&r0, 0);
    strings.registerRouter(&r9, 9);
    strings.sendCustomEvent(0, 3, 101, 1, 10, 20, 0, nullptr);
    // From here an event for port 0 reaches r9 with its port rewritten to 9, and r0 gets nothing;
    // the event for port 1 keeps its port and router.
    strings.setProxyPort(9);
    strings.sendCustomEvent(0, 3, 101, 1, 10, 20, 0, nullptr);
    strings.sendCustomEvent(1, 3, 102, 2, 10, 20, 0, nullptr);
    EXPECT_EQ(log.take(),
        (Calls { "r0.customEvent(0,3,101,1,10,20,0,null)", "r9.customEvent(9,3,101,1,10,20,0,null)",
            "r1.customEvent(1,3,102,2,10,20,0,null)" }));
}

TEST_F(StringDispatch, RecordsStaySortedAndLookupsLogTheirMisses)
{
    DispatchLogDetail detail { LogCat::Dispatcher };
    LineCollector lines;
    for (uint16_t port : { 20, 3, 11, 1, 16, 2, 9, 5, 30, 7 })
        strings.registerHandler(&parser, port, false, true);
    // Registering looks the port up first, so each new port logs one miss.
    EXPECT_EQ(lines.with("portPtrGet Returning NULL for Port 30").size(), 1u);
    // Port 30 comes ninth, after eight smaller ports, so it goes to index 8 at the end.
    EXPECT_EQ(lines.with("portInsertLocation index=8 for port 30").size(), 1u);
    for (uint16_t port : { 1, 2, 3, 5, 7, 9, 11, 16, 20, 30 })
        EXPECT_EQ(strings.portPtrGet(port)->port, port);
    EXPECT_EQ(strings.portPtrGet(4), nullptr);
    // Ports 1, 2 and 3 are smaller than 4, which gives index 3.
    EXPECT_EQ(strings.portInsertLocation(4), 3u);
}

} // namespace
