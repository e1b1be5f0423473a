// The timers of the setup pages that the base serves, the counter on a level,
// the +/- repeat keys and the setup bargraphs.
#include "setup/Setup.h"

#include "base/Logger.h"
#include "base/nVariant.h"
#include "phal/PHAL.h"
#include "settings/LocalInfo.h"
#include "setup/SetupHost.h"
#include "setup/SetupPageManager.h"

namespace {

Logger* log()
{
    return Logger::Instance();
}

} // namespace

void Setup::timerDone(int id)
{
    switch (id) {
    case c_connectionTimerId: {
        SetupPageManager* notify = getSetupPage(SetupPageId::Notify);
        if (notify && notify->isMasterConnected())
            hideConnectionStatus();
        break;
    }
    case c_warningTimerId:
        m_host.detachPopupAnywhere(c_warningPopup);
        break;
    case c_confirmTimerId:
        if (m_confirmCountdown.load() != 0)
            --m_confirmCountdown;
        updateConfirmCountdown();
        break;
    case c_longPressTimerId:
        m_host.setChannel(1213, 1);
        m_longPress1213 = true;
        break;
    case c_counterTimerId: {
        const int value = m_counterValue.load();
        const int end = m_counterEnd.load();
        if (m_counterDescending.load() && value > end) {
            m_counterValue = value - 1;
            m_host.sendLevel(m_counterLevel.load(), static_cast<uint8_t>(value - 1));
        } else if (!m_counterDescending.load() && value < end) {
            m_counterValue = value + 1;
            m_host.sendLevel(m_counterLevel.load(), static_cast<uint8_t>(value + 1));
        } else {
            stopCounter();
        }
        if (SetupPageManager* power = getSetupPage(SetupPageId::Power))
            power->handleCountdownTick(m_counterValue.load(), end);
        break;
    }
    default:
        log()->Log(LogCat::Setup, LogLevel::Warn, "Setup::timerDone: Unknown timer %d done", id);
        break;
    }
}

int Setup::startCounter(int level, int startVal, int endVal, int periodMs)
{
    log()->Log(LogCat::Phal, LogLevel::Diag, "Setup::startCounter startVal[%d], endVal[%d], period[%dms], level[%d]",
        startVal, endVal, periodMs, level);
    m_host.sendLevel(static_cast<uint16_t>(level), static_cast<uint8_t>(startVal));
    m_counterDescending = static_cast<uint32_t>(startVal) >= static_cast<uint32_t>(endVal);
    m_counterLevel = static_cast<uint16_t>(level);
    m_counterValue = startVal;
    m_counterEnd = endVal;
    m_host.sendLevel(static_cast<uint16_t>(level), static_cast<uint8_t>(startVal));
    if (startVal == endVal) {
        log()->Log(LogCat::Phal, LogLevel::Warn,
            "Setup::startCounter Error starting timer; descending[%d], startVal[%d], endVal[%d], period[%dms], "
            "level[%d]",
            m_counterDescending.load() ? 1 : 0, startVal, endVal, periodMs, level);
        return -1;
    }
    timerStart(static_cast<uint32_t>(periodMs), 0, c_counterTimerId);
    return 0;
}

void Setup::stopCounter()
{
    timerStop(c_counterTimerId);
}

void Setup::startRepeat(uint16_t channel)
{
    m_KeyCode = channel;
    m_repeatCount = 0;
    checkRepeatKey(channel);
    timerStart(c_firstRepeatMs, 1, c_repeatTimerId);
}

void Setup::stopRepeat()
{
    timerStop(c_repeatTimerId);
    m_KeyCode = 0;
    m_repeatCount = 0;
}

void Setup::repeatKeyInput(uint16_t channel, int state)
{
    if (state != 0)
        startRepeat(channel);
    else
        stopRepeat();
    m_host.setChannel(channel, state);
}

void Setup::checkRepeatKey(uint16_t) { }

void Setup::stepRepeatKey(uint16_t channel)
{
    LocalInfo& s = *m_localInfo;
    const int device = currentAudioDevice();
    const uint32_t page = m_timeoutPage.load();
    switch (channel) {
    case 6:
        s.incVolume();
        break;
    case 7:
        s.decVolume();
        break;
    case 9:
    case 1119:
        s.incPanelTimeout();
        break;
    case 10:
    case 1120:
        s.decPanelTimeoutBounded();
        break;
    case 14:
        s.incBaudRate();
        break;
    case 15:
        s.decBaudRate();
        break;
    case 25:
        s.incPanelIdle();
        break;
    case 26:
        s.decPanelIdle();
        break;
    case 150:
        s.incWaveVolume(device);
        break;
    case 151:
        s.decWaveVolume(device);
        break;
    case 153:
        s.incLineVolume();
        break;
    case 154:
        s.decLineVolume();
        break;
    case 156:
        s.incMicVolume();
        break;
    case 157:
        s.decMicVolume();
        break;
    case 171:
        s.incVoipVolume(device);
        break;
    case 172:
        s.decVoipVolume(device);
        break;
    case 174:
        s.incCodecGain(device);
        break;
    case 175:
        s.decCodecGain(device);
        break;
    case 414:
        s.incKeyboard();
        break;
    case 415:
        s.decKeyboard();
        break;
    case 1117:
        if (page == 0)
            s.incPanelTimeout();
        else if (page == 1)
            s.incPanelStandByTimeout();
        else if (page == 2)
            s.incPanelHibernateTimeout();
        else
            s.incShutdown();
        break;
    case 1118:
        if (page == 0)
            s.decPanelTimeoutBounded();
        else if (page == 1)
            s.decPanelStandByTimeout();
        else if (page == 2)
            s.decPanelHibernateTimeout();
        else
            s.decShutdown();
        break;
    case 1121:
        s.incPanelStandByTimeout();
        break;
    case 1122:
        s.decPanelStandByTimeout();
        break;
    case 1123:
        s.incPanelHibernateTimeout();
        break;
    case 1124:
        s.decPanelHibernateTimeout();
        break;
    case 1125:
        s.incShutdown();
        break;
    case 1126:
        s.decShutdown();
        break;
    default:
        return;
    }
    updateButton(channel, true);
}

void Setup::checkLevelInput(uint16_t, uint16_t level, uint8_t value)
{
    if (level < 3 || level > 10)
        return;
    const int setting = static_cast<uint8_t>((value * 100 + 50) / 100);
    LocalInfo& s = *m_localInfo;
    const int device = currentAudioDevice();
    PHAL* phal = platform();
    switch (level) {
    case 3:
        if (phal && phal->usesMasterVolume() && s.get(&LocalRecord::volume) != setting) {
            s.setVolume(setting);
            updateButton(6, false);
        }
        break;
    case 4:
        if (s.getWaveVolume(device) != setting) {
            s.setWaveVolume(setting, device);
            updateButton(150, false);
        }
        break;
    case 5:
        if (s.get(&LocalRecord::lineVolume) != setting) {
            s.setLineVolume(setting);
            updateButton(153, false);
        }
        break;
    case 6:
        if (s.get(&LocalRecord::micVolume) != setting) {
            s.setMicVolume(setting);
            updateButton(156, false);
        }
        break;
    case 9:
        if (s.getVoipVolume(device) != setting) {
            s.setVoipVolume(setting, device);
            updateButton(171, false);
        }
        break;
    case 10:
        if (s.getCodecGain(device) != setting) {
            s.setCodecGain(setting, device);
            updateButton(174, false);
        }
        break;
    default:
        break;
    }
}
