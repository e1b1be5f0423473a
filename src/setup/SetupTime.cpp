#include "setup/SetupTime.h"

#include "base/Logger.h"
#include "event/CommunicationDispatcher.h"
#include "settings/LocalInfo.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SetupTimeText.h"

#include <string>

namespace {

constexpr int c_firstYear = 2000;
constexpr int c_lastYear = 2199;
constexpr uint32_t c_firstSetText = 131;
constexpr uint32_t c_firstTimeSample = 141;
constexpr uint32_t c_firstDateSample = 151;
constexpr uint32_t c_timeText = 492;
constexpr uint32_t c_dateText = 493;

void log(const char* text)
{
    Logger::Instance()->Log(LogCat::Setup, LogLevel::Warn, "%s", text);
}

GfString number(int value)
{
    return GfString(std::to_string(value).c_str());
}

// One step of a field within low..high, wrapping at both ends.
void step(int& field, bool up, int low, int high)
{
    if (up)
        field = field < high ? field + 1 : low;
    else
        field = field > low ? field - 1 : high;
}

} // namespace

SetupTime::SetupTime(
    Setup& owner, LocalInfo& settings, CommunicationDispatcher& link, ClockGet clockGet, ClockSet clockSet)
    : m_owner(owner)
    , m_settings(settings)
    , m_link(link)
    , m_clockGet(clockGet)
    , m_clockSet(clockSet)
{
}

SetupTime::~SetupTime()
{
    if (!m_registered)
        return;
    for (int slot = 0; slot < CommunicationDispatcher::c_slotCount; ++slot) {
        if (m_link.getNotificationObject(ComSetTimeAndDate, slot) == this)
            m_link.setNotificationObject(ComSetTimeAndDate, slot, nullptr);
    }
}

void SetupTime::realize()
{
    if (!m_registered)
        m_registered = m_link.registerObject(this, ComSetTimeAndDate) == 0;
    onSetTimeAndDate();
}

void SetupTime::onSetTimeAndDate()
{
    getSetTime();
    updateTime();
}

int SetupTime::getCurTimeLocked()
{
    struct tm now = {};
    if (m_clockGet(&now) != 0) {
        if (!m_firstReadError)
            return NoChange;
        log("Set::getCurTime ERROR");
        m_firstReadError = false;
        return DateChanged;
    }
    int result = NoChange;
    if (now.tm_hour != m_shown.hour || now.tm_min != m_shown.minute) {
        m_shown.hour = now.tm_hour;
        m_shown.minute = now.tm_min;
        result = TimeChanged;
    }
    m_shown.second = now.tm_sec;
    const int year = now.tm_year + 1900;
    const int month = now.tm_mon + 1;
    if (year != m_shown.year || month != m_shown.month || now.tm_mday != m_shown.day
        || now.tm_wday != m_shown.weekday) {
        m_shown.year = year;
        m_shown.month = month;
        m_shown.day = now.tm_mday;
        m_shown.weekday = now.tm_wday;
        result = DateChanged;
    }
    return result;
}

void SetupTime::updateTime()
{
    int change;
    Shown shown;
    int timeFormat;
    int dateFormat;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dateFormat = m_settings.get(&LocalRecord::dateformat);
        m_timeFormat = m_settings.get(&LocalRecord::timeformat);
        change = getCurTimeLocked();
        shown = m_shown;
        timeFormat = m_timeFormat;
        dateFormat = m_dateFormat;
    }
    if (change != NoChange)
        sendTexts(change, shown, timeFormat, dateFormat);
}

void SetupTime::sendTexts(int change, const Shown& shown, int timeFormat, int dateFormat)
{
    SetupHost& host = m_owner.host();
    host.sendLevel(21, static_cast<uint8_t>(shown.minute));
    host.sendLevel(22, static_cast<uint8_t>(shown.hour));
    GfString selected;
    for (int format = 1; format <= SetupTimeText::c_timeFormats; ++format) {
        const GfString text = SetupTimeText::time(format, shown.hour, shown.minute);
        m_owner.setButtonText(c_firstTimeSample + format - 1, text);
        if (format == timeFormat)
            selected = text;
    }
    if (!selected.empty())
        m_owner.setButtonText(c_timeText, selected);
    if (change != DateChanged)
        return;
    host.sendLevel(23, static_cast<uint8_t>(shown.day));
    host.sendLevel(24, static_cast<uint8_t>(shown.month));
    host.sendLevel(25, static_cast<uint8_t>(shown.weekday));
    selected.clear();
    for (int format = 1; format <= SetupTimeText::c_dateFormats; ++format) {
        const GfString text = SetupTimeText::date(format, shown.year, shown.month, shown.day, shown.weekday);
        m_owner.setButtonText(c_firstDateSample + format - 1, text);
        if (format == dateFormat)
            selected = text;
    }
    if (!selected.empty())
        m_owner.setButtonText(c_dateText, selected);
}

void SetupTime::updateFormats()
{
    Shown shown;
    int timeFormat;
    int dateFormat;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        getCurTimeLocked();
        m_dateFormat = m_settings.get(&LocalRecord::dateformat);
        m_timeFormat = m_settings.get(&LocalRecord::timeformat);
        shown = m_shown;
        timeFormat = m_timeFormat;
        dateFormat = m_dateFormat;
    }
    const GfString time = SetupTimeText::time(timeFormat, shown.hour, shown.minute);
    if (!time.empty())
        m_owner.setButtonText(c_timeText, time);
    const GfString date = SetupTimeText::date(dateFormat, shown.year, shown.month, shown.day, shown.weekday);
    if (!date.empty())
        m_owner.setButtonText(c_dateText, date);
}

void SetupTime::checkChannelInput(uint16_t, uint16_t channel, int state, VORPNotification*)
{
    SetupHost& host = m_owner.host();
    const bool press = state != 0;
    if (channel >= 51 && channel <= 62) {
        m_owner.repeatKeyInput(channel, state);
        return;
    }
    switch (channel) {
    case 63:
        if (press)
            getSetTime();
        host.setChannel(channel, state);
        break;
    case 64:
        if (press)
            setSetTime();
        host.setChannel(channel, state);
        break;
    case 72:
        // The page opens on the clock as it is now, not as it was when the
        // fields were last loaded (at start-up or the master's last setting).
        if (press) {
            getSetTime();
            host.flipToPage("__time");
        }
        break;
    case 782:
    case 783:
    case 784:
    case 785: {
        if (!press)
            break;
        host.setChannel(channel, state);
        if (channel <= 783) {
            int format = m_settings.get(&LocalRecord::timeformat) + (channel == 782 ? 1 : -1);
            if (format > SetupTimeText::c_timeFormats)
                format = 1;
            else if (format < 1)
                format = SetupTimeText::c_timeFormats;
            m_settings.setTimeFormat(static_cast<uint16_t>(format));
        } else {
            int format = m_settings.get(&LocalRecord::dateformat) + (channel == 784 ? 1 : -1);
            if (format > SetupTimeText::c_dateFormats)
                format = 1;
            else if (format < 1)
                format = SetupTimeText::c_dateFormats;
            m_settings.setDateFormat(static_cast<uint16_t>(format));
        }
        updateFormats();
        break;
    }
    default:
        break;
    }
}

void SetupTime::checkRepeatKey(uint16_t channel)
{
    if (channel < 51 || channel > 62)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool up = (channel - 51) % 2 == 0;
        switch ((channel - 51) / 2) {
        case 0:
            step(m_setYear, up, c_firstYear, c_lastYear);
            break;
        case 1:
            step(m_setMonth, up, 1, 12);
            break;
        case 2:
            // No month lengths here: setting the clock normalises the date.
            step(m_setDay, up, 1, 31);
            break;
        case 3:
            step(m_setHour, up, 0, 23);
            break;
        case 4:
            step(m_setMinute, up, 0, 59);
            break;
        default:
            step(m_setSecond, up, 0, 59);
            break;
        }
    }
    updateSetTime(channel);
}

std::vector<int> SetupTime::setFields()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return { m_setYear, m_setMonth, m_setDay, m_setHour, m_setMinute, m_setSecond };
}

void SetupTime::updateSetTime(uint16_t channel)
{
    const std::vector<int> fields = setFields();
    for (uint32_t field = 0; field < fields.size(); ++field) {
        if (channel == 0 || (channel - 51u) / 2 == field)
            m_owner.setButtonText(c_firstSetText + field, number(fields[field]));
    }
}

void SetupTime::getSetTime()
{
    struct tm now = {};
    if (m_clockGet(&now) == 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_setYear = now.tm_year + 1900;
        m_setMonth = now.tm_mon + 1;
        m_setDay = now.tm_mday;
        m_setHour = now.tm_hour;
        m_setMinute = now.tm_min;
        m_setSecond = now.tm_sec;
    } else {
        log("Set::getSetTime ERROR");
    }
    updateSetTime(0);
}

void SetupTime::setSetTime()
{
    struct tm time = {};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        time.tm_year = m_setYear - 1900;
        time.tm_mon = m_setMonth - 1;
        time.tm_mday = m_setDay;
        time.tm_hour = m_setHour;
        time.tm_min = m_setMinute;
        time.tm_sec = m_setSecond;
    }
    // Daylight saving as the local zone has it on that date.
    time.tm_isdst = -1;
    struct tm check = time;
    if (mktime(&check) == static_cast<time_t>(-1)) {
        // Nothing was set: the master must not hear of a clock the panel
        // does not have.
        log("Setup::setSetTime ERROR");
        return;
    }
    // The clock normalises the date in place (31 February is 3 March), and
    // the master hears the same date.
    if (m_clockSet(&time) != 0)
        log("Setup::setSetTime ERROR");
    m_link.sendTimeDate(&time);
}
