// The four power steps kept in order, their ranges, the stepping by
// direction, the nearest choice and the timeout text.
#include "SettingsTestSupport.h"

#include <functional>
#include <iterator>

namespace {

// These are positions in the tables of choices, not times; 0 means that the step is off.
struct Indexes {
    int panel, standby, hibernate, shutdown;
    bool operator==(const Indexes&) const = default;
};

// Lets a failed comparison print as {6,1,0,0}, in the order in which the rows are written.
std::ostream& operator<<(std::ostream& out, const Indexes& i)
{
    return out << "{" << i.panel << "," << i.standby << "," << i.hibernate << "," << i.shutdown << "}";
}

struct StepRow {
    const char* name;
    bool secondsPlatform;
    Indexes before;
    std::function<void(LocalInfo&)> act;
    Indexes after;
    // Whether the action should leave something to save. A refused request must change neither an
    // index nor this flag.
    bool dirty;
};

// The test library prints parameters through this function; without it a row would show as raw
// bytes.
void PrintTo(const StepRow& row, std::ostream* out)
{
    *out << row.name;
}

class PowerStep : public SettingsTest, public ::testing::WithParamInterface<StepRow> {
protected:
    Indexes indexes() const
    {
        // One snapshot supplies all four values, so they belong to the same state of the record.
        LocalRecord r = settings->snapshot();
        return { r.panelTimeout, r.panelStandByTimeout, r.panelHibernateTimeout, r.shutdown };
    }
};

TEST_P(PowerStep, KeepsTheOrder)
{
    const StepRow& row = GetParam();
    // The platform decides which table the panel timeout uses, so it is set before the action
    // runs.
    phal.m_seconds = row.secondsPlatform;
    // The indexes are put in directly, past the rules of the setters, so a row can start from a
    // state they would not produce, such as {0,2,3,0} with standby under a panel that is off. This
    // must leave the settings clean, or the rows that expect no change would fail.
    put(*settings, "panelTimeout", row.before.panel);
    put(*settings, "panelStandByTimeout", row.before.standby);
    put(*settings, "panelHibernateTimeout", row.before.hibernate);
    put(*settings, "shutdown", row.before.shutdown);
    row.act(*settings);
    EXPECT_EQ(indexes(), row.after);
    EXPECT_EQ(settings->isDirty(), row.dirty);
}

// Wraps one call in a lambda without captures. The commas inside the call's own parentheses do not
// split the macro argument, so calls with two arguments work.
#define ACT(call) [](LocalInfo& s) { s.call; }
constexpr int Up = LocalInfo::Up;
constexpr int Down = LocalInfo::Down;
constexpr int Direct = LocalInfo::Direct;

// A running step must lie beyond the running ones before it, and a step at 0 is passed over. The
// direction says what happens to a choice that does not fit. With the panel at 8, a request for
// standby 1 going up skips 1 and 2 and lands on 3; the same request going down switches standby
// off; a direct one is refused and the old 3 stays. With the panel off, a request for standby or
// hibernate ends with both at 0. setPanelTimeout() checks the table's end but not the order, so it
// accepts 10 over standby 1.
INSTANTIATE_TEST_SUITE_P(Examples, PowerStep,
    ::testing::Values(
        // 300 s panel timeout under 15 min standby: 900 s is above the 899 s
        // maximum and nothing later fits either.
        StepRow { "PanelUpRefusedUnderStandby", true, { 6, 1, 0, 0 }, ACT(incPanelTimeout()), { 6, 1, 0, 0 }, false },
        StepRow { "PanelUpFits", true, { 6, 2, 0, 0 }, ACT(incPanelTimeout()), { 7, 2, 0, 0 }, true },
        StepRow { "StandbyDownToOff", true, { 6, 1, 0, 0 }, ACT(decPanelStandByTimeout()), { 6, 0, 0, 0 }, true },
        StepRow { "StandbyWithPanelOffStaysOff", true, { 0, 0, 3, 0 }, ACT(setPanelStandByTimeout(2, Direct)),
            { 0, 0, 0, 0 }, true },
        StepRow {
            "HibernateWithPanelOffIsOff", true, { 0, 2, 3, 0 }, ACT(incPanelHibernateTimeout()), { 0, 0, 0, 0 }, true },
        StepRow { "StandbyUpRefusedUnderHibernate", true, { 6, 2, 3, 0 }, ACT(incPanelStandByTimeout()), { 6, 2, 3, 0 },
            false },
        StepRow { "StandbyUpSkipsToFirstFit", true, { 8, 0, 0, 0 }, ACT(setPanelStandByTimeout(1, Up)), { 8, 3, 0, 0 },
            true },
        StepRow { "StandbyDownAtOrBelowMinIsOff", true, { 8, 3, 0, 0 }, ACT(setPanelStandByTimeout(1, Down)),
            { 8, 0, 0, 0 }, true },
        StepRow { "DirectBelowRangeRefused", true, { 8, 3, 0, 0 }, ACT(setPanelStandByTimeout(1, Direct)),
            { 8, 3, 0, 0 }, false },
        StepRow { "DirectAboveRangeRefused", true, { 6, 0, 0, 5 }, ACT(setPanelHibernateTimeout(2, Direct)),
            { 6, 0, 0, 5 }, false },
        StepRow { "HibernateAbovePanelWithoutStandby", true, { 6, 0, 0, 0 }, ACT(setPanelHibernateTimeout(1, Direct)),
            { 6, 0, 1, 0 }, true },
        StepRow { "ShutdownAboveHibernate", true, { 6, 1, 2, 0 }, ACT(setShutdown(6, Direct)), { 6, 1, 2, 6 }, true },
        StepRow {
            "ShutdownNotBelowHibernate", true, { 6, 1, 2, 0 }, ACT(setShutdown(5, Direct)), { 6, 1, 2, 0 }, false },
        StepRow { "ShutdownDownToOff", true, { 6, 1, 2, 6 }, ACT(decShutdown()), { 6, 1, 2, 0 }, true },
        StepRow { "ShutdownTop", true, { 0, 0, 0, 9 }, ACT(incShutdown()), { 0, 0, 0, 9 }, false },
        StepRow { "IndexAboveTableRefused", true, { 6, 0, 0, 0 }, ACT(setPanelTimeoutIndex(11, Direct)), { 6, 0, 0, 0 },
            false },
        StepRow { "DecFromOffRefused", true, { 0, 0, 0, 0 }, ACT(decPanelTimeoutBounded()), { 0, 0, 0, 0 }, false },
        StepRow { "PanelDownToOff", true, { 1, 0, 0, 0 }, ACT(decPanelTimeoutBounded()), { 0, 0, 0, 0 }, true },
        StepRow { "SameIndexNothing", true, { 6, 0, 0, 0 }, ACT(setPanelTimeoutIndex(6, Up)), { 6, 0, 0, 0 }, false },
        // A minutes platform steps the panel timeout on the minutes table:
        // 15 min is not below the 15 min standby.
        StepRow { "MinutesPanelUpRefused", false, { 4, 1, 0, 0 }, ACT(incPanelTimeout()), { 4, 1, 0, 0 }, false },
        StepRow { "SecondsPanelUpFits", true, { 4, 1, 0, 0 }, ACT(incPanelTimeout()), { 5, 1, 0, 0 }, true },
        StepRow { "PanelTimeoutWithoutRange", true, { 6, 1, 0, 0 }, ACT(setPanelTimeout(10)), { 10, 1, 0, 0 }, true },
        StepRow { "PanelTimeoutAboveTable", true, { 6, 1, 0, 0 }, ACT(setPanelTimeout(11)), { 6, 1, 0, 0 }, false },
        StepRow { "PanelTimeoutDownWithoutRange", true, { 1, 0, 0, 0 }, ACT(decPanelTimeout()), { 0, 0, 0, 0 }, true }),
    [](const auto& info) { return std::string(info.param.name); });

class PowerTest : public SettingsTest { };

TEST_F(PowerTest, Ranges)
{
    put(*settings, "panelTimeout", 6);
    put(*settings, "panelStandByTimeout", 1);
    // Both start at 1, a value no range below expects, so a getter that left one unwritten would
    // be noticed.
    uint16_t min = 1;
    uint16_t max = 1;
    settings->getPanelTimeoutRange(min, max);
    EXPECT_EQ(min, 0);
    // Ranges are in seconds. Standby index 1 is 15 minutes, or 900 s, and the panel must stay
    // below it, which leaves 899.
    EXPECT_EQ(max, 899);
    settings->getStandbyTimeoutRange(min, max);
    // The lower bound is the running panel timeout of index 6, 300 s. With nothing set after
    // standby, the upper one is the last choice, 240 minutes or 14400 s.
    EXPECT_EQ(min, 300);
    EXPECT_EQ(max, 14400);
    settings->getHibernateTimeoutRange(min, max);
    EXPECT_EQ(min, 900);
    settings->getShutdownRange(min, max);
    // Hibernate is off, so the bound comes from the nearest running step before it, the standby at
    // 900 s.
    EXPECT_EQ(min, 900);
    EXPECT_EQ(max, 14400);

    put(*settings, "panelStandByTimeout", 6); // 240 min, past the panel's bound
    put(*settings, "shutdown", 4); // 15 min
    settings->getPanelTimeoutRange(min, max);
    EXPECT_EQ(max, 899) << "standby beyond 7200 s: the shutdown bounds the panel";
    settings->getStandbyTimeoutRange(min, max);
    // Standby's own stored 14400 s plays no part in its range: the shutdown at 900 s limits it to
    // 899, even though the present value lies beyond that.
    EXPECT_EQ(max, 899);
}

TEST_F(PowerTest, RequiredPanelTimeout)
{
    phal.m_timeoutRequired = true;
    // Index 1 is the lowest running choice, so each of the three calls that follow would switch
    // the timeout off if it were let through.
    put(*settings, "panelTimeout", 1);
    settings->decPanelTimeoutBounded();
    settings->decPanelTimeout();
    settings->setPanelTimeout(0);
    EXPECT_EQ(settings->get(&LocalRecord::panelTimeout), 1);
    settings->setPanelTimeoutDisable(1);
    EXPECT_EQ(settings->get(&LocalRecord::panelTimeoutDisable), 0);
    EXPECT_FALSE(settings->isDirty());

    phal.m_timeoutRequired = false;
    // The same call as above now takes effect, which shows that the requirement refused it and not
    // the value.
    settings->setPanelTimeoutDisable(1);
    EXPECT_EQ(settings->get(&LocalRecord::panelTimeoutDisable), 1);
}

struct NearestRow {
    const char* name;
    const uint16_t* table;
    unsigned count;
    // Wider than the table entries, so that a value such as 99999, which no entry could hold, can
    // be looked up as well.
    uint32_t value;
    unsigned index;
};

void PrintTo(const NearestRow& row, std::ostream* out)
{
    *out << row.name;
}

class Nearest : public ::testing::TestWithParam<NearestRow> { };

TEST_P(Nearest, Index)
{
    // Between two entries the halfway point is rounded down to a whole number, and a value on it
    // goes to the upper entry. Between 0 and 3 that point is 1, so 1 gives index 1; between 3 and
    // 5 it is 4, which gives index 2.
    EXPECT_EQ(LocalInfo::findNearestIndex(GetParam().table, GetParam().count, GetParam().value), GetParam().index);
}

constexpr unsigned c_Seconds = std::size(LocalInfo::c_PanelTimeoutSeconds);
constexpr unsigned c_Minutes = std::size(LocalInfo::c_ShutdownMinutes);

// The expected indexes are fixed numbers, so a change to either table means going through these
// rows again. A value past the end takes the last index, and a null table with a count of 0 gives
// 0.
INSTANTIATE_TEST_SUITE_P(Tables, Nearest,
    ::testing::Values(NearestRow { "Seconds21", LocalInfo::c_PanelTimeoutSeconds, c_Seconds, 21, 3 },
        NearestRow { "Seconds22MidpointUp", LocalInfo::c_PanelTimeoutSeconds, c_Seconds, 22, 4 },
        NearestRow { "SecondsZero", LocalInfo::c_PanelTimeoutSeconds, c_Seconds, 0, 0 },
        NearestRow { "SecondsAboveLast", LocalInfo::c_PanelTimeoutSeconds, c_Seconds, 99999, 10 },
        NearestRow { "SecondsExact", LocalInfo::c_PanelTimeoutSeconds, c_Seconds, 3600, 9 },
        NearestRow { "Minutes4MidpointUp", LocalInfo::c_ShutdownMinutes, c_Minutes, 4, 2 },
        NearestRow { "Minutes3", LocalInfo::c_ShutdownMinutes, c_Minutes, 3, 1 },
        NearestRow { "Minutes1MidpointOfZeroAnd3", LocalInfo::c_ShutdownMinutes, c_Minutes, 1, 1 },
        NearestRow { "Minutes0", LocalInfo::c_ShutdownMinutes, c_Minutes, 0, 0 },
        NearestRow { "NoTable", nullptr, 0, 5, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

struct TextRow {
    const char* name;
    bool seconds;
    int index;
    const char* text;
};

void PrintTo(const TextRow& row, std::ostream* out)
{
    *out << row.name;
}

class TimeoutText : public SettingsTest, public ::testing::WithParamInterface<TextRow> { };

TEST_P(TimeoutText, Reads)
{
    phal.m_seconds = GetParam().seconds;
    put(*settings, "panelTimeout", GetParam().index);
    EXPECT_EQ(settings->getPanelTimeoutString(), GetParam().text);
}

// The text uses the largest unit shown to fit: 900 s reads "15 m" and 7200 s reads "2 h". Off is a
// bare 0 without a unit. A stored index past the table, here 40, reads like the last entry.
INSTANTIATE_TEST_SUITE_P(Platforms, TimeoutText,
    ::testing::Values(TextRow { "Seconds900", true, 7, "15 m" }, TextRow { "Seconds7200", true, 10, "2 h" },
        TextRow { "Seconds25", true, 4, "25 s" }, TextRow { "Off", true, 0, "0" },
        TextRow { "Minutes60", false, 7, "1 h" }, TextRow { "Minutes5", false, 3, "5 m" },
        TextRow { "IndexOutsideTable", true, 40, "2 h" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PowerTest, ValuesInThePlatformsUnits)
{
    put(*settings, "panelTimeout", 7);
    put(*settings, "shutdown", 3);
    EXPECT_EQ(settings->getPanelTimeoutValue(), 900);
    EXPECT_EQ(settings->getShutdownValue(), 10);
    // The settings object is not built again after these flags change, so the platform is asked at
    // each call. The stored indexes stay the same: 7 is first 900 seconds and then 60 minutes, and
    // shutdown 3 goes from 10 to 3.
    phal.m_seconds = false;
    phal.m_days = true;
    EXPECT_EQ(settings->getPanelTimeoutValue(), 60);
    EXPECT_EQ(settings->getShutdownValue(), 3);
}

} // namespace
