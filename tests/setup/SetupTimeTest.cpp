/*
 * Tests the time page against a clock the test sets and a dispatcher whose master end writes down
 * each time report. The page reads the time through readClock, shows it as texts and levels in the
 * shared record, and keeps six set fields of its own that buttons step and a set button sends out.
 * Realize registers the page with the dispatcher and loads the fields, so most tests call it first
 * and clear the record before the step they look at. Each test starts at 0:30 on Tuesday 5 March
 * 2013 with both formats at 1.
 */
#include "setup/SetupTime.h"

#include "SetupPageTest.h"
#include "event/CommunicationDispatcher.h"
#include "event/Router.h"
#include "kv/kvClock.h"
#include "kv/kvHostAction.h"
#include "setup/SetupTimeText.h"

#include <ctime>

namespace {

// The panel clock as a test sets it; -1 from the reader while it is broken.
struct tm g_clock { };
bool g_clockBroken = false;

// Follows the usual 0 for success and -1 for failure. On failure the caller's struct is left
// untouched, so the page cannot take a time from it.
int readClock(struct tm* t)
{
    if (g_clockBroken)
        return -1;
    *t = g_clock;
    return 0;
}

void setClock(int year, int month, int day, int hour, int minute, int second = 0)
{
    g_clock = {};
    // The struct counts years from 1900 and months from 0, so March 2013 is stored as 113 and 2.
    g_clock.tm_year = year - 1900;
    g_clock.tm_mon = month - 1;
    g_clock.tm_mday = day;
    g_clock.tm_hour = hour;
    g_clock.tm_min = minute;
    g_clock.tm_sec = second;
    // With -1 the library works out daylight saving itself. The mktime call then fills in the
    // weekday, which the page needs for its day name: 5 March 2013 gives 2, Tuesday.
    g_clock.tm_isdst = -1;
    std::mktime(&g_clock);
}

// The link's end of the dispatcher: the time reports to the master.
class MasterLink : public Router {
public:
    // The pointer is read as a struct tm for this one request and turned into text at once, so
    // nothing is kept of the caller's data. Other requests, and a null pointer, leave no report.
    int miscCommunication(int request, void* data, const char*) override
    {
        if (request == CommunicationDispatcher::SendTimeDate && data) {
            const auto* t = static_cast<const struct tm*>(data);
            char text[80];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t->tm_year + 1900, t->tm_mon + 1,
                t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec);
            m_reports.push_back(text);
        }
        return 0;
    }
    std::vector<std::string> m_reports;
};

class TimePage : public SetupPageTest {
protected:
    void SetUp() override
    {
        // The inherited part comes first because the page below is built on its setup and
        // settings. The clock and both formats are set before the page exists, so it never sees
        // values from an earlier test.
        SetupPageTest::SetUp();
        g_clockBroken = false;
        setClock(2013, 3, 5, 0, 30);
        link.registerRouter(&master, CommunicationDispatcher::c_linkPort);
        settings.setTimeFormat(1);
        settings.setDateFormat(1);
        page = &install(SetupPageId::Time, std::make_unique<SetupTime>(*setup, settings, link, readClock, kvClockSet));
    }
    void TearDown() override
    {
        // The inherited part goes first here too: a page withdraws its registration from link when
        // it is deleted, and link, a member of this class, is still there for it.
        SetupPageTest::TearDown();
        link.unregisterRouter(&master, CommunicationDispatcher::c_linkPort);
    }
    // Calls the repeat handler directly, so each call is one step without a press, a timer or
    // button feedback.
    void stepSet(uint16_t channel, int times)
    {
        for (int i = 0; i < times; ++i)
            page->checkRepeatKey(channel);
    }

    CommunicationDispatcher link;
    MasterLink master;
    SetupTime* page = nullptr;
};

// One time of day with its text in time formats 1, 2 and 3: twelve hours, twelve hours with AM or
// PM, and twenty-four hours.
struct SampleRow {
    const char* name;
    int hour;
    int minute;
    const char* dial;
    const char* ampm;
    const char* day24;
};

class TimeSamples : public ::testing::TestWithParam<SampleRow> { };

TEST_P(TimeSamples, ReadOnEachDial)
{
    EXPECT_EQ(SetupTimeText::time(1, GetParam().hour, GetParam().minute), GetParam().dial);
    EXPECT_EQ(SetupTimeText::time(2, GetParam().hour, GetParam().minute), GetParam().ampm);
    EXPECT_EQ(SetupTimeText::time(3, GetParam().hour, GetParam().minute), GetParam().day24);
}

// The rows sit where the twelve-hour dial turns: hour 0 reads as 12 AM, 12 stays 12 but is PM, and
// 21 becomes 9 PM. Minutes keep two digits while hours get no leading zero.
INSTANTIATE_TEST_SUITE_P(Times, TimeSamples,
    ::testing::Values(SampleRow { "HalfPastMidnight", 0, 30, "12:30", "12:30 AM", "0:30" },
        SampleRow { "Noon", 12, 0, "12:00", "12:00 PM", "12:00" },
        SampleRow { "Evening", 21, 5, "9:05", "9:05 PM", "21:05" },
        SampleRow { "Morning", 9, 5, "9:05", "9:05 AM", "9:05" },
        SampleRow { "LastMinute", 23, 59, "11:59", "11:59 PM", "23:59" }),
    [](const ::testing::TestParamInfo<SampleRow>& row) { return std::string(row.param.name); });

TEST(DateSamples, EveryFormatOfTuesday5March2013)
{
    const char* expected[]
        = { "Tuesday", "03/05", "05/03", "03/05/2013", "05/03/2013", "March 5, 2013", "5 March, 2013", "2013-03-05" };
    // Formats count from 1 and the array from 0, hence the minus one. The last argument is the
    // weekday counted from Sunday, so 2 is Tuesday.
    for (int format = 1; format <= 8; ++format)
        EXPECT_EQ(SetupTimeText::date(format, 2013, 3, 5, 2), expected[format - 1]) << format;
    // Numbers just outside 1 to 8 give an empty text, as does time format 4 below.
    EXPECT_EQ(SetupTimeText::date(0, 2013, 3, 5, 2), "");
    EXPECT_EQ(SetupTimeText::date(9, 2013, 3, 5, 2), "");
    // A year below 1000 is padded with a blank to four places, which gives the two spaces after
    // the comma.
    EXPECT_EQ(SetupTimeText::date(6, 987, 3, 5, 2), "March 5,  987");
    EXPECT_EQ(SetupTimeText::time(4, 1, 2), "");
}

TEST_F(TimePage, AtRealizeTheFieldsAndSamplesShowTheClock)
{
    page->realize();
    EXPECT_EQ(link.getNotificationObject(ComSetTimeAndDate, 0), page);
    EXPECT_EQ(page->setFields(), (std::vector<int> { 2013, 3, 5, 0, 30, 0 }));
    EXPECT_EQ(text(131), "2013");
    EXPECT_EQ(text(136), "0");
    EXPECT_EQ(text(141), "12:30");
    EXPECT_EQ(text(142), "12:30 AM");
    EXPECT_EQ(text(143), "0:30");
    EXPECT_EQ(text(492), "12:30");
    EXPECT_EQ(text(151), "Tuesday");
    EXPECT_EQ(text(158), "2013-03-05");
    EXPECT_EQ(text(493), "Tuesday");
    // The levels carry minute, hour, day, month and weekday, in that order.
    EXPECT_EQ(record.with("lvl "), (Lines { "21=30", "22=0", "23=5", "24=3", "25=2" }));
}

TEST_F(TimePage, ATickSendsOnlyOnANewMinuteOrDay)
{
    page->realize();
    record.clear();
    // Only the seconds differ from the time shown at realize, so the tick must stay silent.
    setClock(2013, 3, 5, 0, 30, 40);
    page->periodicCheck();
    EXPECT_TRUE(record.lines().empty());
    setClock(2013, 3, 5, 0, 31, 0);
    page->periodicCheck();
    EXPECT_EQ(record.lines(),
        (Lines { "lvl 21=31", "lvl 22=0", "cmd ^TXT-141,0,12:31", "cmd ^TXT-142,0,12:31 AM", "cmd ^TXT-143,0,0:31",
            "cmd ^TXT-492,0,12:31" }));
    record.clear();
    setClock(2013, 3, 6, 0, 0, 0);
    page->periodicCheck();
    EXPECT_EQ(record.with("lvl ").size(), 5u);
    // A new day sends everything: three time samples, eight date samples and the two texts in the
    // chosen formats make 13. A new minute alone sent four texts and two levels.
    EXPECT_EQ(record.with("cmd ").size(), 13u);
    EXPECT_EQ(text(493), "Wednesday");
}

TEST_F(TimePage, OnlyTheFirstUnreadableClockIsLoggedAndShown)
{
    g_clockBroken = true;
    page->periodicCheck();
    // With no readable clock the page falls back to midnight on 1 January 2000. The second check
    // must send nothing, since the fallback is already on show.
    EXPECT_EQ(text(141), "12:00");
    EXPECT_EQ(text(143), "0:00");
    EXPECT_EQ(text(154), "01/01/2000");
    record.clear();
    page->periodicCheck();
    EXPECT_TRUE(record.lines().empty());
}

TEST_F(TimePage, FormatButtonsWrapAndShowAtOnce)
{
    page->realize();
    for (int i = 1; i <= 8; ++i) {
        press(*page, 784);
        // Starting from format 1, the first press gives 2, the seventh 8, and the eighth wraps to
        // 1.
        EXPECT_EQ(settings.get(&LocalRecord::dateformat), i % 8 + 1);
    }
    record.clear();
    press(*page, 784);
    press(*page, 784);
    press(*page, 784);
    press(*page, 784);
    press(*page, 784);
    // Five presses from format 1 lead to format 6. Each press turns the button's channel on, and
    // no release turns it off.
    EXPECT_EQ(text(493), "March 5, 2013");
    EXPECT_EQ(record.count("ch 784=1"), 5u);
    EXPECT_EQ(record.count("ch 784=0"), 0u);
    // This button steps down, so format 1 wraps to 3.
    press(*page, 783);
    EXPECT_EQ(settings.get(&LocalRecord::timeformat), 3);
    EXPECT_EQ(text(492), "0:30");
    // Stored values outside the range must lead back into it: one step down from 0 gives date
    // format 8, and one from 4 gives time format 3.
    settings.setDateFormat(0);
    press(*page, 785);
    EXPECT_EQ(settings.get(&LocalRecord::dateformat), 8);
    settings.setTimeFormat(4);
    press(*page, 783);
    EXPECT_EQ(settings.get(&LocalRecord::timeformat), 3);
}

TEST_F(TimePage, TheSetFieldsWrapAtTheirEnds)
{
    page->realize();
    // Thirteen steps down lead from 2013 to 2000, and the fourteenth wraps to 2199. One step up
    // then returns to 2000.
    stepSet(52, 14);
    EXPECT_EQ(page->setFields()[0], 2199);
    stepSet(51, 1);
    EXPECT_EQ(page->setFields()[0], 2000);
    stepSet(53, 10);
    EXPECT_EQ(page->setFields()[1], 1);
    // Four steps lead from 5 to 1 and the fifth wraps to 31.
    stepSet(56, 5);
    EXPECT_EQ(page->setFields()[2], 31);
    stepSet(58, 1);
    EXPECT_EQ(page->setFields()[3], 23);
    stepSet(59, 29);
    EXPECT_EQ(page->setFields()[4], 59);
    stepSet(59, 1);
    EXPECT_EQ(page->setFields()[4], 0);
    stepSet(62, 1);
    EXPECT_EQ(page->setFields()[5], 59);
    stepSet(61, 1);
    EXPECT_EQ(page->setFields()[5], 0);
    EXPECT_EQ(text(131), "2000");
    EXPECT_EQ(text(133), "31");
}

TEST_F(TimePage, AHeldButtonStepsAtThePressAndEveryRepeatUntilTheRelease)
{
    page->realize();
    record.clear();
    page->checkChannelInput(0, 51, 1, nullptr);
    EXPECT_EQ(page->setFields()[0], 2014);
    // The press itself made the first step. One repeat falls in these 750 ms and two in the next
    // 500, so the year goes from 2014 to 2015 and then 2017.
    run(750);
    EXPECT_EQ(page->setFields()[0], 2015);
    run(500);
    EXPECT_EQ(page->setFields()[0], 2017);
    page->checkChannelInput(0, 51, 0, nullptr);
    run(1000);
    EXPECT_EQ(page->setFields()[0], 2017);
    EXPECT_EQ(record.with("ch 51="), (Lines { "1", "0" }));
}

TEST_F(TimePage, The31stOfFebruarySetsThe3rdOfMarchForClockAndMaster)
{
    page->realize();
    // Month 3 goes down to 2 and day 5 wraps to 31. The day field does not follow the length of
    // the month, so an impossible date can be entered.
    stepSet(54, 1);
    stepSet(56, 5);
    ASSERT_EQ(page->setFields(), (std::vector<int> { 2013, 2, 31, 0, 30, 0 }));
    press(*page, 64);
    // February 2013 has 28 days, so day 31 lies three days into March. The clock and the master
    // must get the same corrected date.
    EXPECT_NE(sysroot.read(c_kvHostActionLog).find("set system clock and RTC to local time 2013-03-03 00:30:00"),
        std::string::npos)
        << sysroot.read(c_kvHostActionLog);
    EXPECT_EQ(master.m_reports, (Lines { "2013-03-03 00:30:00" }));
    // The fields stay as entered.
    EXPECT_EQ(page->setFields()[2], 31);
    EXPECT_EQ(record.with("ch 64="), (Lines { "1", "0" }));
}

TEST_F(TimePage, TheMastersClockLoadsTheFields)
{
    page->realize();
    record.clear();
    setClock(2020, 7, 14, 15, 45, 12);
    // The dispatcher reaches the page through the registration made in realize, and the page then
    // reads the clock again instead of being handed a time.
    link.setTimeAndDate();
    EXPECT_EQ(page->setFields(), (std::vector<int> { 2020, 7, 14, 15, 45, 12 }));
    EXPECT_EQ(text(492), "3:45");
    EXPECT_EQ(text(151), "Tuesday");
}

TEST_F(TimePage, TheTimePageButtonFlipsWithTheFieldsOnTheClockOfNow)
{
    page->realize();
    // Changed after realize, so the fields can show this time only if the button reads the clock
    // anew.
    setClock(2021, 11, 2, 8, 7, 6);
    record.clear();
    press(*page, 72);
    EXPECT_EQ(page->setFields(), (std::vector<int> { 2021, 11, 2, 8, 7, 6 }));
    EXPECT_EQ(text(131), "2021");
    EXPECT_EQ(text(136), "6");
    EXPECT_EQ(record.with("flip "), (Lines { "__time" }));
}

TEST_F(TimePage, LeavingWithdrawsTheRegistration)
{
    page->realize();
    setup->pages[static_cast<size_t>(SetupPageId::Time)].reset();
    EXPECT_EQ(link.getNotificationObject(ComSetTimeAndDate, 0), nullptr);
    // With the page deleted, this call must find no receiver; a registration left behind would
    // make it use a dead pointer.
    link.setTimeAndDate();
}

} // namespace
