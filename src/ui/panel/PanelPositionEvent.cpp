// The position of a panel that lifts: touch, microphone and screen follow
// it, and the master hears of each change.
#include "ui/panel/PanelInput.h"

#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "core/SoundManagerInterface.h"
#include "event/PositionEvent.h"
#include "event/StringCommandDispatcher.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/SleepManager.h"
#include "settings/LocalInfo.h"
#include "ui/panel/PanelEventCast.h"
#include "ui/panel/PanelPlatformPower.h"
#include "ui/panel/PanelPower.h"

namespace {

constexpr uint16_t c_positionPort = 1;
constexpr uint16_t c_positionEventId = 1601;
constexpr int32_t c_raised = 1;
constexpr int32_t c_lowered = 2;

} // namespace

void PanelInput::positionEvent(Event* event)
{
    auto* position = panelEventAs<PositionEvent>(event);
    if (position == nullptr) {
        return;
    }
    const bool wasUp = m_flippedUp.load();
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag,
        "Panel::event() Event::Position: id=%d, flippedUp=%d, oldPosition=%d", position->getId(),
        position->getFlippedUp(), wasUp ? 1 : 0);
    PHAL* phal = PHALKeeper::getInstance()->phal();
    if (phal == nullptr || !phal->hasPositionSensor()) {
        return;
    }
    // Anything but 1 counts as lowered; a repeat of the position changes nothing.
    const bool up = position->getFlippedUp() == 1;
    if (up == wasUp) {
        return;
    }
    flipPosition(up);
    nStringVariant text(1);
    text = up ? "Raised" : "Lowered";
    StringCommandDispatcher::getInstance()->sendCustomEvent(
        c_positionPort, 0, c_positionEventId, 1, up ? c_raised : c_lowered, 0, 0, &text);
}

void PanelInput::flipPosition(bool up)
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    SoundManagerInterface* sound = m_parts.services.soundManager.get();
    LocalInfo* local = LocalInfo::getInstance();
    Logger::Instance()->Log(LogCat::Input, LogLevel::Info,
        up ? "Panel::event() Event::Position: Position changed. Now flipped UP"
           : "Panel::event() Event::Position: Position changed. Now flipped DOWN");
    m_flippedUp.store(up);
    phal->enableDisableTouch(up);
    if (!up) {
        if (sound != nullptr && sound->isMicActive()) {
            sound->setMicVolume(0);
        }
        phal->screenOff(true);
        return;
    }
    // Device 0: the audio device in use.
    if (sound != nullptr && local->getCodecGainMute(0) == 0) {
        sound->setMicVolume(local->get(&LocalRecord::micVolume));
    }
    if (m_parts.power.isDisplayInactive()) {
        m_parts.power.noteUserActivity();
        return;
    }
    if (SleepManager* sleep = m_parts.platformPower.sleepManager()) {
        sleep->restart();
    }
    m_parts.platformPower.screenOn();
}
