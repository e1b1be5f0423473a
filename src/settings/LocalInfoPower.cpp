// The four power steps (panel timeout, standby, hibernate, shutdown), each an
// index into its choice table, kept in that order in time. Range rules work
// in seconds; an index of 0 is off and bounds nothing.
#include "settings/LocalInfo.h"

#include "settings/SettingsPlatform.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

constexpr unsigned c_LastPanel = std::size(LocalInfo::c_PanelTimeoutSeconds) - 1;
constexpr unsigned c_LastStandby = std::size(LocalInfo::c_StandbyMinutes) - 1;
constexpr unsigned c_LastHibernate = std::size(LocalInfo::c_HibernateMinutes) - 1;
constexpr unsigned c_LastShutdown = std::size(LocalInfo::c_ShutdownMinutes) - 1;
constexpr unsigned c_LastShutdownDay = std::size(LocalInfo::c_ShutdownDays) - 1;
constexpr uint32_t c_PanelMax = 7200;
constexpr uint32_t c_StepMax = 14400;

// A stored index may lie outside its table (the file is not range-checked):
// it reads as the table's last entry.
uint32_t at(const uint16_t* table, unsigned last, unsigned index)
{
    return table[std::min(index, last)];
}

uint32_t panelSeconds(unsigned index)
{
    return at(LocalInfo::c_PanelTimeoutSeconds, c_LastPanel, index);
}

uint32_t standbySeconds(unsigned index)
{
    return at(LocalInfo::c_StandbyMinutes, c_LastStandby, index) * 60;
}

uint32_t hibernateSeconds(unsigned index)
{
    return at(LocalInfo::c_HibernateMinutes, c_LastHibernate, index) * 60;
}

uint32_t shutdownSeconds(unsigned index)
{
    return at(LocalInfo::c_ShutdownMinutes, c_LastShutdown, index) * 60;
}

struct Range {
    uint32_t min = 0;
    uint32_t max = c_StepMax;
};

// The panel-timeout bound of the later steps always counts the seconds
// table, also on a platform that counts the panel timeout in minutes.
Range panelRange(const LocalRecord& r)
{
    Range range { 0, c_PanelMax };
    if (r.panelStandByTimeout && standbySeconds(r.panelStandByTimeout) <= c_PanelMax)
        range.max = standbySeconds(r.panelStandByTimeout) - 1;
    else if (r.panelHibernateTimeout && hibernateSeconds(r.panelHibernateTimeout) <= c_PanelMax)
        range.max = hibernateSeconds(r.panelHibernateTimeout) - 1;
    else if (r.shutdown && shutdownSeconds(r.shutdown) <= c_PanelMax)
        range.max = shutdownSeconds(r.shutdown) - 1;
    return range;
}

Range standbyRange(const LocalRecord& r)
{
    Range range;
    if (r.panelTimeout)
        range.min = panelSeconds(r.panelTimeout);
    if (r.panelHibernateTimeout && range.max >= hibernateSeconds(r.panelHibernateTimeout))
        range.max = hibernateSeconds(r.panelHibernateTimeout) - 1;
    else if (r.shutdown && range.max >= shutdownSeconds(r.shutdown))
        range.max = shutdownSeconds(r.shutdown) - 1;
    return range;
}

Range hibernateRange(const LocalRecord& r)
{
    Range range;
    if (r.panelStandByTimeout)
        range.min = standbySeconds(r.panelStandByTimeout);
    else if (r.panelTimeout)
        range.min = panelSeconds(r.panelTimeout);
    if (r.shutdown && range.max >= shutdownSeconds(r.shutdown))
        range.max = shutdownSeconds(r.shutdown) - 1;
    return range;
}

Range shutdownRange(const LocalRecord& r)
{
    Range range;
    if (r.panelHibernateTimeout)
        range.min = hibernateSeconds(r.panelHibernateTimeout);
    else if (r.panelStandByTimeout)
        range.min = standbySeconds(r.panelStandByTimeout);
    else if (r.panelTimeout)
        range.min = panelSeconds(r.panelTimeout);
    return range;
}

void giveRange(const Range& range, uint16_t& min, uint16_t& max)
{
    min = static_cast<uint16_t>(range.min);
    max = static_cast<uint16_t>(range.max);
}

} // namespace

void LocalInfo::getPanelTimeoutRange(uint16_t& min, uint16_t& max) const
{
    giveRange(panelRange(snapshot()), min, max);
}

void LocalInfo::getStandbyTimeoutRange(uint16_t& min, uint16_t& max) const
{
    giveRange(standbyRange(snapshot()), min, max);
}

void LocalInfo::getHibernateTimeoutRange(uint16_t& min, uint16_t& max) const
{
    giveRange(hibernateRange(snapshot()), min, max);
}

void LocalInfo::getShutdownRange(uint16_t& min, uint16_t& max) const
{
    giveRange(shutdownRange(snapshot()), min, max);
}

// index is the new index, or with fromCurrent the change to the current one.
void LocalInfo::setPowerStep(PowerStep step, int index, int direction, bool fromCurrent)
{
    bool panelMinutes = !SettingsPlatform::panelTimeoutInSeconds();

    KvMutexLocker lock(m_mutex.get());
    LocalRecord& r = m_record;
    uint16_t* field;
    unsigned last;
    uint32_t (*seconds)(unsigned);
    Range (*range)(const LocalRecord&);
    switch (step) {
    case PowerStep::Panel:
        field = &r.panelTimeout, last = c_LastPanel, seconds = panelSeconds, range = panelRange;
        if (panelMinutes)
            seconds = [](unsigned i) { return at(c_PanelTimeoutMinutes, c_LastPanel, i) * 60; };
        break;
    case PowerStep::Standby:
        field = &r.panelStandByTimeout, last = c_LastStandby, seconds = standbySeconds, range = standbyRange;
        break;
    case PowerStep::Hibernate:
        field = &r.panelHibernateTimeout, last = c_LastHibernate, seconds = hibernateSeconds, range = hibernateRange;
        break;
    default:
        field = &r.shutdown, last = c_LastShutdown, seconds = shutdownSeconds, range = shutdownRange;
        break;
    }
    if (fromCurrent)
        index += *field;
    if (index < 0 || static_cast<unsigned>(index) > last || index == *field)
        return;

    // Standby needs the panel timeout, hibernate one of the two before it:
    // without them the step can only be off.
    if (step == PowerStep::Standby || step == PowerStep::Hibernate) {
        if (r.panelTimeout == 0) {
            r.panelStandByTimeout = 0;
            markDirtyLocked();
        }
        if (r.panelTimeout == 0 && r.panelStandByTimeout == 0) {
            r.panelHibernateTimeout = 0;
            markDirtyLocked();
        }
        if (r.panelTimeout == 0)
            return;
    }

    Range allowed = range(r);
    uint32_t value = seconds(static_cast<unsigned>(index));
    if (allowed.min < value && value <= allowed.max) {
        *field = static_cast<uint16_t>(index);
        markDirtyLocked();
        return;
    }
    // A choice above the range stays refused; one at or below its lower
    // bound moves on to the next that fits (up) or to off (down).
    if (value > allowed.min)
        return;
    if (direction == Up) {
        for (unsigned next = static_cast<unsigned>(index) + 1; next <= last; ++next) {
            uint32_t v = seconds(next);
            if (allowed.min < v && v <= allowed.max) {
                *field = static_cast<uint16_t>(next);
                markDirtyLocked();
                return;
            }
        }
    } else if (direction == Down) {
        *field = 0;
        markDirtyLocked();
    }
}

void LocalInfo::setPanelTimeoutIndex(unsigned index, int direction)
{
    setPowerStep(PowerStep::Panel, static_cast<int>(std::min(index, 0xFFFFu)), direction, false);
}

void LocalInfo::setPanelStandByTimeout(unsigned index, int direction)
{
    setPowerStep(PowerStep::Standby, static_cast<int>(std::min(index, 0xFFFFu)), direction, false);
}

void LocalInfo::setPanelHibernateTimeout(unsigned index, int direction)
{
    setPowerStep(PowerStep::Hibernate, static_cast<int>(std::min(index, 0xFFFFu)), direction, false);
}

void LocalInfo::setShutdown(unsigned index, int direction)
{
    setPowerStep(PowerStep::Shutdown, static_cast<int>(std::min(index, 0xFFFFu)), direction, false);
}

void LocalInfo::incPanelTimeout()
{
    setPowerStep(PowerStep::Panel, 1, Up, true);
}

void LocalInfo::decPanelTimeoutBounded()
{
    if (SettingsPlatform::isPanelTimeoutRequired() && get(&LocalRecord::panelTimeout) == 1)
        return;
    setPowerStep(PowerStep::Panel, -1, Down, true);
}

void LocalInfo::incPanelStandByTimeout()
{
    setPowerStep(PowerStep::Standby, 1, Up, true);
}

void LocalInfo::decPanelStandByTimeout()
{
    setPowerStep(PowerStep::Standby, -1, Down, true);
}

void LocalInfo::incPanelHibernateTimeout()
{
    setPowerStep(PowerStep::Hibernate, 1, Up, true);
}

void LocalInfo::decPanelHibernateTimeout()
{
    setPowerStep(PowerStep::Hibernate, -1, Down, true);
}

void LocalInfo::incShutdown()
{
    setPowerStep(PowerStep::Shutdown, 1, Up, true);
}

void LocalInfo::decShutdown()
{
    setPowerStep(PowerStep::Shutdown, -1, Down, true);
}

void LocalInfo::setPanelTimeout(unsigned index)
{
    if (index == 0 && SettingsPlatform::isPanelTimeoutRequired())
        return;
    if (index <= c_LastPanel)
        setField(&LocalRecord::panelTimeout, static_cast<uint16_t>(index));
}

void LocalInfo::decPanelTimeout()
{
    bool required = SettingsPlatform::isPanelTimeoutRequired();
    KvMutexLocker lock(m_mutex.get());
    uint16_t& index = m_record.panelTimeout;
    if (index == 0 || (index == 1 && required))
        return;
    --index;
    markDirtyLocked();
}

void LocalInfo::setPanelTimeoutDisable(uint16_t value)
{
    setField(&LocalRecord::panelTimeoutDisable, SettingsPlatform::isPanelTimeoutRequired() ? uint16_t(0) : value);
}

uint16_t LocalInfo::getPanelTimeoutValue() const
{
    const uint16_t* table = SettingsPlatform::panelTimeoutInSeconds() ? c_PanelTimeoutSeconds : c_PanelTimeoutMinutes;
    return static_cast<uint16_t>(at(table, c_LastPanel, get(&LocalRecord::panelTimeout)));
}

uint16_t LocalInfo::getShutdownValue() const
{
    unsigned index = get(&LocalRecord::shutdown);
    if (SettingsPlatform::shutdownTimeoutInDays())
        return static_cast<uint16_t>(at(c_ShutdownDays, c_LastShutdownDay, index));
    return static_cast<uint16_t>(at(c_ShutdownMinutes, c_LastShutdown, index));
}

GfString LocalInfo::getPanelTimeoutString() const
{
    bool secondsPlatform = SettingsPlatform::panelTimeoutInSeconds();
    unsigned value = getPanelTimeoutValue();
    char text[16];
    if (value == 0)
        std::snprintf(text, sizeof text, "0");
    else if (secondsPlatform && value < 60)
        std::snprintf(text, sizeof text, "%u s", value);
    else if (secondsPlatform && value < 3600)
        std::snprintf(text, sizeof text, "%u m", value / 60);
    else if (secondsPlatform)
        std::snprintf(text, sizeof text, "%u h", value / 3600);
    else if (value < 60)
        std::snprintf(text, sizeof text, "%u m", value);
    else
        std::snprintf(text, sizeof text, "%u h", value / 60);
    return text;
}

unsigned LocalInfo::findNearestIndex(const uint16_t* table, unsigned count, uint32_t value)
{
    if (!table || count == 0 || value <= table[0])
        return 0;
    if (value > table[count - 1])
        return count - 1;
    for (unsigned i = 0; i + 1 < count; ++i) {
        if (table[i] < value && value <= table[i + 1])
            return value >= (static_cast<uint32_t>(table[i]) + table[i + 1]) / 2 ? i + 1 : i;
    }
    return count - 1;
}
