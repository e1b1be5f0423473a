// The master's queries of the panel's state, each answered at once: most with
// a custom event on port 1, the model, web name and intercom state with a
// command on the query's own port, the camera state with a string. Values
// are read without their owners' locks: one changing meanwhile is reported
// either before or after the change.
#include "ui/panel/Panel.h"

#include "base/EventLogger.h"
#include "base/Logger.h"
#include "base/nVariant.h"
#include "core/SetupInterface.h"
#include "core/SoundManagerInterface.h"
#include "event/ChannelDispatcher.h"
#include "event/CommandData.h"
#include "event/LevelDispatcher.h"
#include "graphics/GfBuffer.h"
#include "graphics/GfGraphic.h"
#include "input/InputManager.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/PowerManager.h"
#include "phal/SleepManager.h"
#include "settings/LocalInfo.h"
#include "settings/StatManager.h"
#include "ui/panel/Page.h"
#include "ui/panel/Popup.h"
#include "ui/panel/QueryReply.h"

#include <string>

namespace {

using Reply = QueryReply::Event;

enum : uint32_t {
    c_frameBufferCrc = 162,
    c_audioSelect = 199,
    c_brightness = 204,
    c_volume = 205,
    c_mute = 206,
    c_panelTimeout = 207,
    c_shutdownTimeout = 208,
    c_wifiInfo = 209,
    c_panelInfo = 210,
    c_statistics = 211,
    c_eventLog = 212,
    c_lampHours = 213,
    c_macList = 215,
    c_motionActive = 217,
    c_motionSense = 219,
    c_motionTest = 221,
    c_lightActive = 223,
    c_lightLevel = 225,
    c_irFrequency = 227,
    c_usbState = 228,
    c_modelName = 250,
    c_webName = 251,
    c_intercomStatus = 253,
    c_charging = 279,
    c_popupSize = 284,
    c_popupLocation = 285,
    c_levelValue = 292,
    c_channelState = 293,
    c_cameraStatus = 295,
    c_position = 296,
};

Logger* log()
{
    return Logger::Instance();
}

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

int32_t setting(uint16_t LocalRecord::*field)
{
    return LocalInfo::getInstance()->get(field);
}

uint16_t firstNumber(const CommandData& data)
{
    return data.record<CmdWordsRecord>().values[0];
}

// Only a panel that can telephone answers the command-string queries.
bool supportsSip()
{
    PHAL* phal = platform();
    return phal != nullptr && phal->supportsSip();
}

// One master volume in place of the devices' wave volumes.
bool masterVolume()
{
    PHAL* phal = platform();
    return phal != nullptr && phal->usesMasterVolume();
}

void replyCommand(const char* what, uint16_t port, const GfString& text)
{
    log()->Log(
        LogCat::Command, LogLevel::Warn, "Panel::executeCommand %s sending %s on port %d", what, text.c_str(), port);
    QueryReply::sendCommand(port, text);
}

void frameBufferCrc(const CommandData& data)
{
    const CmdLongPairRecord& r = data.record<CmdLongPairRecord>();
    GfBuffer* screen = GfGraphic::getInstance()->getScreenBuffer();
    const uint32_t crc = screen != nullptr ? static_cast<uint32_t>(screen->calculateCrc32()) : 0;
    log()->Log(LogCat::Command, LogLevel::Diag,
        "Panel::executeCommand ePanelFrameBufferCRC; crc32 = 0x%08x (%ld) id1=0x%08x, id2=0x%08x", crc,
        static_cast<long>(crc), r.first, r.second);
    QueryReply::sendEvent(
        { 1301, static_cast<int32_t>(crc), static_cast<int32_t>(r.first), static_cast<int32_t>(r.second) });
}

void intercomStatus(SoundManagerInterface* sound, uint16_t port)
{
    if (sound == nullptr) {
        log()->Log(
            LogCat::Command, LogLevel::Warn, "Panel::executeCommand ^ICD: no sound manager on this panel; dropped");
        return;
    }
    GfString text = "^ICD-";
    if (!sound->isIntercomActive()) {
        text += "0";
    } else {
        // The peer field stays empty: the intercom keeps no peer text.
        LocalInfo* local = LocalInfo::getInstance();
        text += "1,,";
        text += sound->isIntercomMicMuted() ? "1," : "0,";
        text += std::to_string(local->getCodecGain(LocalInfo::InUse)) + ","
            + std::to_string(local->getVoipVolume(LocalInfo::InUse));
    }
    replyCommand("eIntercomStatus", port, text);
}

void charging()
{
    PHAL* phal = platform();
    PowerManager* power = phal != nullptr ? phal->getPowerManager() : nullptr;
    const bool charging = power != nullptr && power->isCharging();
    QueryReply::sendEvent({ 1308, charging ? 1 : 0, power != nullptr ? power->getChargeLevel() : 0 });
}

void levelValue(uint16_t level)
{
    nVariant value(eVariantUByte);
    int32_t number = 0;
    // A level never set answers 0.
    if (LevelDispatcher::getInstance()->getLevelValue(0, level, &value) == 0)
        number = value.toInt() & 0xFF;
    log()->Log(LogCat::Command, LogLevel::Diag, "Panel::executeCommand ePanelGetLevel, levelCode: %d level: %d", level,
        number);
    QueryReply::sendEvent({ 1326, number, 0, 0, level });
}

void channelState(uint16_t channel)
{
    const int32_t state = ChannelDispatcher::getInstance()->getChannelState(0, channel);
    log()->Log(LogCat::Command, LogLevel::Diag, "Panel::executeCommand ePanelGetChanStatus, chan: %d chanVal: %d <<<<",
        channel, state);
    QueryReply::sendEvent({ 1327, state, 0, 0, channel });
}

void cameraStatus()
{
    PHAL* phal = platform();
    GfString text = "CAM-";
    text += phal != nullptr && phal->hasCamera() ? "1," : "0,";
    text += setting(&LocalRecord::cameraEnable) != 0 ? "1" : "0";
    QueryReply::sendString(text);
}

void lampHours()
{
    PHAL* phal = platform();
    InputManager* input = phal != nullptr ? InputManager::of(phal->getInputManager()) : nullptr;
    if (input == nullptr) {
        log()->Log(
            LogCat::Command, LogLevel::Warn, "Panel::executeCommand ?LMP: no input manager on this panel; dropped");
        return;
    }
    QueryReply::sendEvent({ 1312, static_cast<int32_t>(input->getLampHours() / 3600) });
}

// The setup pages' network page lists the addresses.
GfString macList(SetupInterface* setup)
{
    GfString list;
    if (setup)
        setup->setupApiGetMacAddressList(list);
    return list;
}

void motionTest(SetupInterface* setup)
{
    if (setup == nullptr) {
        log()->Log(
            LogCat::Command, LogLevel::Warn, "Panel::executeCommand ?MTA: no sensor setup page on this panel; dropped");
        return;
    }
    QueryReply::sendEvent({ 1318, setup->setupApiGetMotionTestState() });
}

// what: "size" or "location". A popup that does not exist gets no answer.
Popup* queriedPopup(Panel& panel, const char* what, const GfString& name)
{
    log()->Log(LogCat::Command, LogLevel::Diag, "Querying %s for page %s", what, name.c_str());
    Popup* popup = panel.pageStore().getPopup(name);
    if (popup == nullptr)
        log()->Log(LogCat::Command, LogLevel::Warn, "Popup %s not found", name.c_str());
    return popup;
}

void popupSize(Panel& panel, const GfString& name)
{
    Popup* popup = queriedPopup(panel, "size", name);
    if (popup == nullptr)
        return;
    const GfRect rect = popup->getRect();
    QueryReply::sendEvent({ 1324, rect.width(), rect.height(), panel.hasPopup(name, GfString()) ? 1 : 0 }, name);
}

void popupLocation(Panel& panel, const GfString& name)
{
    Popup* popup = queriedPopup(panel, "location", name);
    if (popup == nullptr)
        return;
    Page* page = panel.currentPage();
    const bool shown = page != nullptr && page->hasPopup(popup);
    GfPoint at { 0, 0 };
    if (shown) {
        // A popup dragged on this page answers where it was left.
        if (page->hasStoredPosition(popup)) {
            at = page->getStoredPosition(popup);
        } else {
            const GfRect rect = popup->getRect();
            at = GfPoint { rect.left, rect.top };
        }
    }
    QueryReply::sendEvent({ 1323, at.x, at.y, shown ? 1 : 0 }, name);
}

} // namespace

bool Panel::executeQueryCommand(CommandData& data)
{
    PHAL* phal = platform();
    LocalInfo* local = LocalInfo::getInstance();
    const uint16_t first = firstNumber(data);
    switch (data.id) {
    case c_frameBufferCrc:
        frameBufferCrc(data);
        break;
    case c_audioSelect:
        QueryReply::sendEvent({ 1325, setting(&LocalRecord::audioSelect) });
        break;
    case c_brightness:
        QueryReply::sendEvent({ 1303, setting(&LocalRecord::brightness) });
        break;
    // The device is the second number (0: the one in use); a platform with
    // one master volume answers that volume and its mute.
    case c_volume:
        QueryReply::sendEvent({ 1306,
            masterVolume() ? setting(&LocalRecord::volume)
                           : local->getWaveVolume(data.record<CmdWordsRecord>().values[1]) });
        break;
    case c_mute:
        QueryReply::sendEvent({ 1305,
            masterVolume() ? setting(&LocalRecord::volumeMute)
                           : local->getWaveVolumeMute(data.record<CmdWordsRecord>().values[1]) });
        break;
    case c_panelTimeout:
        QueryReply::sendEvent({ 1302, local->getPanelTimeoutValue() });
        break;
    case c_shutdownTimeout:
        QueryReply::sendEvent({ 1307, local->getShutdownValue() });
        break;
    case c_wifiInfo:
        QueryReply::sendEvent({ 1309 }, data.record<CmdTextRecord>().text);
        break;
    case c_panelInfo:
        QueryReply::sendEvent({ 1304 }, data.record<CmdTextRecord>().text);
        break;
    case c_statistics: {
        GfString document;
        StatManager::getInstance()->getPanelStatsXML(&document);
        QueryReply::sendPieces(1310, document);
        break;
    }
    case c_lampHours:
        lampHours();
        break;
    case c_macList:
        QueryReply::sendEvent({ 1315 }, macList(m_services.setup.get()));
        break;
    case c_motionTest:
        motionTest(m_services.setup.get());
        break;
    case c_eventLog: {
        GfString document;
        EventLogger::instance()->writeXml(document);
        QueryReply::sendPieces(1311, document);
        break;
    }
    case c_motionActive:
        QueryReply::sendEvent({ 1316, setting(&LocalRecord::motionActive) });
        break;
    case c_motionSense:
        QueryReply::sendEvent({ 1317, setting(&LocalRecord::motionSense) });
        break;
    case c_lightActive:
        QueryReply::sendEvent({ 1319, setting(&LocalRecord::lightActive) });
        break;
    case c_lightLevel:
        QueryReply::sendEvent({ 1320, setting(&LocalRecord::lightDimMax) });
        break;
    case c_irFrequency: {
        const bool only455k = setting(&LocalRecord::RcvIr38k) == 0 && setting(&LocalRecord::RcvIr455k) != 0;
        QueryReply::sendEvent({ 1321, only455k ? 1 : 0 });
        break;
    }
    case c_usbState:
        if (SleepManager* sleep = phal != nullptr ? phal->getSleepManager() : nullptr)
            QueryReply::sendEvent({ 1322, sleep->checkUsbDeviceState() ? 1 : 0 });
        else
            log()->Log(
                LogCat::Command, LogLevel::Warn, "Panel::executeCommand ?USB: no sleep manager on this panel; dropped");
        break;
    // The command-string answers go back on the query's port, which the
    // command group puts first.
    case c_modelName:
        if (supportsSip())
            replyCommand("eModelName", first, GfString("^MODEL-") + phal->getModelName());
        break;
    case c_webName:
        if (supportsSip())
            replyCommand("eWebName", first, "^WCN-" + local->getDeviceUnifiedName());
        break;
    case c_intercomStatus:
        if (supportsSip())
            intercomStatus(m_services.soundManager.get(), first);
        break;
    case c_charging:
        charging();
        break;
    case c_popupSize:
        popupSize(*this, data.record<CmdTextRecord>().text);
        break;
    case c_popupLocation:
        popupLocation(*this, data.record<CmdTextRecord>().text);
        break;
    case c_levelValue:
        levelValue(first);
        break;
    case c_channelState:
        channelState(first);
        break;
    case c_cameraStatus:
        cameraStatus();
        break;
    case c_position:
        if (phal != nullptr && phal->hasPositionSensor()) {
            const bool up = m_input.isFlippedUp();
            QueryReply::sendEvent({ 1601, up ? 1 : 2, 0, 0, first }, up ? "Raised" : "Lowered");
        }
        break;
    default:
        return false;
    }
    return true;
}
