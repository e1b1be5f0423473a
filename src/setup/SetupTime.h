// The date and time page ("__time"): the panel clock in the chosen time and
// date formats (samples of all of them on 141..143 and 151..158, the chosen
// ones on 492 and 493, the fields on levels 21..25), a date and a time edited
// field by field (51..62, held buttons repeat) and then set as the system and
// hardware clock (64), which the master hears of too; 63 loads the fields
// from the clock. The master setting the clock loads them again.
//
// The page sends only what changed: a new minute, or a new day.
//
// Threads: the 2 s tick and the repeat ticks on the setup timers, presses on
// the event loop, the master's clock on the link's thread. One mutex guards
// the page's fields; commands, channels and levels go out after it is
// released.
#pragma once

#include "base/GfString.h"
#include "event/ComEventNotification.h"
#include "setup/SetupPageManager.h"

#include <ctime>
#include <mutex>
#include <vector>

class CommunicationDispatcher;
class LocalInfo;
class Setup;

class SetupTime : public SetupPageManager, public ComEventNotification {
public:
    using ClockGet = int (*)(struct tm*);
    using ClockSet = int (*)(struct tm*);

    // What getCurTime saw.
    enum Change : int { NoChange = 0, TimeChanged = 1, DateChanged = 2 };

    // The settings hold the formats, the link hears and tells the master's
    // clock, and the clock functions read and set the panel's.
    SetupTime(Setup& owner, LocalInfo& settings, CommunicationDispatcher& link, ClockGet clockGet, ClockSet clockSet);
    ~SetupTime() override;

    // Registers for the master's clock, then loads and shows it.
    void realize() override;
    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void checkRepeatKey(uint16_t channel) override;
    void periodicCheck() override { updateTime(); }

    void onSetTimeAndDate() override;

    void updateTime();
    void updateFormats();
    // 0: the set fields from the clock; a channel of 51..62: only its field.
    void updateSetTime(uint16_t channel);
    void getSetTime();
    void setSetTime();

    // The set fields: year, month, day, hour, minute, second.
    std::vector<int> setFields();

private:
    struct Shown {
        int year = 2000;
        int month = 1;
        int day = 1;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int weekday = 1;
    };

    // Under m_mutex.
    int getCurTimeLocked();
    void sendTexts(int change, const Shown& shown, int timeFormat, int dateFormat);

    Setup& m_owner;
    LocalInfo& m_settings;
    CommunicationDispatcher& m_link;
    ClockGet m_clockGet;
    ClockSet m_clockSet;
    bool m_registered = false;

    std::mutex m_mutex;
    int m_setYear = 2000;
    int m_setMonth = 1;
    int m_setDay = 1;
    int m_setHour = 0;
    int m_setMinute = 0;
    int m_setSecond = 0;
    Shown m_shown;
    bool m_firstReadError = true;
    int m_dateFormat = 1;
    int m_timeFormat = 1;
};
