/*
 * Runs the setup pages of this platform: it owns the page managers, passes channels, levels and
 * held keys to them, and handles the platform's own buttons. A channel event goes to the pages in
 * a fixed order, then to the table in ChannelHandlers, and from there to the base class Setup
 * unless a row has dealt with it. The constructor makes the pages and realize later brings
 * buttons, popup names and pages in line with the hardware. Settings live in the LocalInfo record;
 * the user page and kit data are shared under m_userPageMutex.
 */
#include "setup/IMXSetup.h"

#include "base/Logger.h"
#include "base/nVariant.h"
#include "core/App.h"
#include "kv/kvSysRoot.h"
#include "media/IMXCameraManager.h"
#include "phal/PHAL.h"
#include "phal/PHALInfo.h"
#include "phal/SleepManager.h"
#include "settings/LocalInfo.h"
#include "setup/ChannelTable.h"
#include "setup/SetupChannelIds.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SetupPageManager.h"

#include <string>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// The creation order of the page managers.
constexpr SetupPageId c_creationOrder[] = { SetupPageId::Info, SetupPageId::Password, SetupPageId::Power,
    SetupPageId::Sensor, SetupPageId::Time, SetupPageId::Passcode, SetupPageId::Network, SetupPageId::Notify,
    SetupPageId::Web, SetupPageId::Audio, SetupPageId::Cache, SetupPageId::Bluetooth, SetupPageId::Diagnostics,
    SetupPageId::CalibrationDevice, SetupPageId::EventHandler, SetupPageId::Sip, SetupPageId::StreamingVideo,
    SetupPageId::Nfc, SetupPageId::SmartCard };

// Who sees a port-0 channel, in this order, before the platform's own handler.
constexpr SetupPageId c_channelOrder[] = { SetupPageId::Info, SetupPageId::Password, SetupPageId::Power,
    SetupPageId::Sensor, SetupPageId::Time, SetupPageId::Passcode, SetupPageId::Web, SetupPageId::Audio,
    SetupPageId::Bluetooth, SetupPageId::Network, SetupPageId::Cache, SetupPageId::Diagnostics, SetupPageId::Sip,
    SetupPageId::StreamingVideo, SetupPageId::Nfc, SetupPageId::SmartCard };

// Who steps a held key that is not the platform's own, in this order.
constexpr SetupPageId c_repeatOrder[]
    = { SetupPageId::Info, SetupPageId::Password, SetupPageId::Passcode, SetupPageId::Power, SetupPageId::Sensor,
          SetupPageId::Time, SetupPageId::Web, SetupPageId::Network, SetupPageId::Cache, SetupPageId::Diagnostics,
          SetupPageId::Sip, SetupPageId::StreamingVideo, SetupPageId::Nfc, SetupPageId::SmartCard };

// The realize order of the page managers: these before the platform's
// buttons, the last three after them. The notify page is realised by
// Setup::realize, once: a second realise would register it twice for the
// link's events.
constexpr SetupPageId c_realizeFirst[]
    = { SetupPageId::Info, SetupPageId::Password, SetupPageId::Power, SetupPageId::Time, SetupPageId::Sensor,
          SetupPageId::Web, SetupPageId::Audio, SetupPageId::EventHandler, SetupPageId::Network,
          SetupPageId::StreamingVideo, SetupPageId::Nfc, SetupPageId::SmartCard, SetupPageId::Bluetooth };
constexpr SetupPageId c_realizeLast[]
    = { SetupPageId::Cache, SetupPageId::Diagnostics, SetupPageId::Sip, SetupPageId::CalibrationDevice };

GfString number(long value)
{
    return GfString(std::to_string(value).c_str());
}

} // namespace

using namespace SetupChannel;

IMXSetup::IMXSetup(
    SetupHost& host, PageFactory factory, LocalInfo& settings, TimerManager& timers, const SetupServices& services)
    : Setup(host, settings, timers, services)
{
    // Without a factory the page slots stay null, and so does the slot of a page the factory does
    // not supply. That is why the loops over the pages test each pointer.
    if (factory) {
        for (SetupPageId id : c_creationOrder)
            m_pages[static_cast<size_t>(id)] = factory(id, *this);
    }
    // Comes after the pages are made, so that an event routed from here on already finds them.
    m_host.registerRouter(this);
    PHAL* phal = platform();
    m_rotation = phal ? phal->getRotation() : 0;
    // The keys are the plain popup names and the values point at this object's own strings.
    // updatePanelResolution writes the variant it finds through them and translateSystemName reads
    // it back.
    m_popupNames = { { "__keyboard", &m_keyboard }, { "__keyboardPrivate", &m_keyboardPrivate },
        { "__keyboardVirtual", &m_keyboardVirtual }, { "__keypad", &m_keypad }, { "__keypadExtend", &m_keypadExtend },
        { "__keypadPrivate", &m_keypadPrivate }, { "__keypadTele", &m_keypadTele } };
    m_loadAvgStream.open(kvSysPath(c_loadAvgPath));
    timerStart(c_cpuLoadMs, 0, c_cpuLoadTimerId);
}

IMXSetup::~IMXSetup()
{
    // Timer callbacks and periodic checks reach the pages: both end first.
    timerStopAll();
    stopPeriodicSystemCheck();
    // The counterpart of the last step in realize, which opens the link under the same condition.
    if (m_localInfo->get(&LocalRecord::breakoutBoxEnable) != 0)
        expansionBoxLink(false);
    // Before the pages go, so that no routed event is sent to a page that is being destroyed.
    m_host.unregisterRouter(this);
    m_loadAvgStream.close();
    // Last made, first gone: the notify page refers to the network page.
    for (auto page = m_pages.rbegin(); page != m_pages.rend(); ++page)
        page->reset();
}

SetupPageManager* IMXSetup::getSetupPage(SetupPageId id)
{
    const auto index = static_cast<size_t>(id);
    // The event handler is reached only through its own events.
    if (id == SetupPageId::EventHandler || index >= m_pages.size())
        return Setup::getSetupPage(id);
    // Null when the page was not made.
    return m_pages[index].get();
}

// No page can stop the event: each one in the list sees it, and the platform's own handler comes
// last. The notify, event handler and calibration device pages are not in the list.
void IMXSetup::channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source)
{
    for (SetupPageId id : c_channelOrder) {
        if (SetupPageManager* page = m_pages[static_cast<size_t>(id)].get())
            page->checkChannelInput(port, channel, state, source);
    }
    checkChannelInput(port, channel, state, source);
}

void IMXSetup::levelInput(uint16_t port, uint16_t level, const nVariant* value, VORPNotification* source)
{
    if (source == nullptr || value == nullptr)
        return;
    // Levels are bytes here, so only the low 8 bits are kept: 300 arrives as 44.
    const auto byte = static_cast<uint8_t>(value->toUInt());
    if (SetupPageManager* sensor = m_pages[static_cast<size_t>(SetupPageId::Sensor)].get())
        sensor->checkLevelInput(port, level, byte, source);
    if (SetupPageManager* video = m_pages[static_cast<size_t>(SetupPageId::Video)].get())
        video->checkLevelInput(port, level, byte, source);
    checkLevelInput(port, level, byte);
}

// 0 becomes 1 and 1 becomes 0. Any larger value counts as on and becomes 0, so a strange value in
// the record is normal again after one press.
uint16_t IMXSetup::toggled(uint16_t value)
{
    return value <= 1 ? static_cast<uint16_t>(1 - value) : 0;
}

// The platform's own channels. A handler says whether the base handler
// (Setup::checkChannelInput) is to see the event after it.
struct IMXSetup::ChannelHandlers {
    enum class Then : uint8_t { Done, Base };
    using Row = ChannelRow<Then (*)(IMXSetup&, const ChannelEvent&)>;
    static std::span<const Row> rows();

    // Held 2 s (the timer sets the flag), the release applies the network
    // settings and runs the action; a shorter hold only puts the feedback
    // back.
    static void heldKey(IMXSetup& setup, const ChannelEvent& event, std::atomic<bool>& held, int timer,
        void (SetupHost::*action)(), void (SetupHost::*before)() = nullptr)
    {
        if (event.press()) {
            // Cleared on each press, so that a long hold from before cannot turn a short press
            // into a reboot or shutdown.
            held = false;
            setup.timerStart(c_holdMs, 1, timer);
        } else if (!held.load()) {
            // Stopped on an early release, so the timer cannot set the flag once the key is up.
            setup.timerStop(timer);
            setup.m_host.setChannel(event.channel, 0);
        } else {
            setup.m_host.setChannel(event.channel, 1);
            if (before)
                (setup.m_host.*before)();
            // The network settings have to be applied before the action, because the reboot or
            // shutdown ends the running system.
            if (SetupPageManager* network = setup.m_pages[static_cast<size_t>(SetupPageId::Network)].get())
                network->loadNetworkSettings();
            (setup.m_host.*action)();
        }
    }
    static Then rebootKey(IMXSetup& setup, const ChannelEvent& event)
    {
        heldKey(setup, event, setup.m_rebootHeld, c_rebootHoldTimerId, &SetupHost::reboot);
        return Then::Done;
    }
    static Then shutdownKey(IMXSetup& setup, const ChannelEvent& event)
    {
        // Only shutdown has a step to run first: its string is sent while the system is still up.
        heldKey(setup, event, setup.m_shutdownHeld, c_shutdownHoldTimerId, &SetupHost::shutdown,
            &SetupHost::sendShutdownString);
        return Then::Done;
    }
    // Not from the resolution page; from the calibration it only cancels.
    static Then protectedPageKey(IMXSetup& setup, const ChannelEvent& event)
    {
        // On the calibration page the key gives no feedback and flips no page, on the resolution
        // page it does nothing, and on the protected page itself it only shows the feedback.
        const GfString page = setup.m_host.currentPageName();
        if (page == "__calibrate") {
            setup.m_host.cancelCalibration();
        } else if (page != "__resolution") {
            setup.m_host.setChannel(event.channel, event.state);
            if (page != "__protected")
                setup.m_host.flipToPage("__protected");
        }
        return Then::Done;
    }
    // The base handler first; a connection type of 3 has no field 121.
    static Then connectionTypeCycle(IMXSetup& setup, const ChannelEvent& event)
    {
        // The qualified call runs the base version directly; a plain call would come back to this
        // row without end. The connection type is read afterwards, so the test sees what the base
        // handler left in the record. Done is returned because the base has already had the event.
        setup.Setup::checkChannelInput(event.port, event.channel, event.state, event.source);
        if (setup.m_localInfo->get(&LocalRecord::deviceTrelnet) == 3)
            setup.command(makeEnableCommand(121, false));
        return Then::Done;
    }
    // Both save; leaving the setup pages goes back to the user page that
    // was left, else to the power-up page.
    static Then applyOrDone(IMXSetup& setup, const ChannelEvent& event)
    {
        setup.m_host.setChannel(event.channel, event.state);
        // The feedback follows press and release, but saving and leaving happen once, on the
        // press.
        if (!event.press())
            return Then::Done;
        setup.saveSettings();
        // The apply key shares this handler and stops after saving; only the done key leaves the
        // pages.
        if (event.channel == c_setupDone) {
            if (setup.m_host.leaveSetupPages())
                log()->Log(
                    LogCat::Setup, LogLevel::Diag, "%s calling flip to page with previous page", "checkChannelInput");
            else
                log()->Log(
                    LogCat::Setup, LogLevel::Diag, "%s calling flip to page with powerup page", "checkChannelInput");
        }
        return Then::Done;
    }
    // For rows that exist only to choose the half of the event: the table drops the other half and
    // this one goes on to the base.
    static Then toBase(IMXSetup&, const ChannelEvent&) { return Then::Base; }
    static Then rotateDisplay(IMXSetup& setup, const ChannelEvent&)
    {
        setup.rotateDisplay();
        return Then::Done;
    }
    static Then enhancedPower(IMXSetup& setup, const ChannelEvent&)
    {
        const uint16_t mode = toggled(setup.m_localInfo->get(&LocalRecord::enhPowerMode));
        // The record is changed, saved and shown first; a platform without a sleep manager ends
        // there.
        setup.m_localInfo->setEnhPowerMode(mode);
        setup.saveSettings();
        setup.updateScreen();
        PHAL* phal = setup.platform();
        if (SleepManager* sleep = phal ? phal->getSleepManager() : nullptr) {
            if (mode == 0)
                sleep->stopSleepManager();
            else
                sleep->startSleepManager();
        }
        return Then::Done;
    }
    // The firmware questions go to text 1100 before the base handler opens
    // the confirmation.
    static Then firmwareKit(IMXSetup& setup, const ChannelEvent&)
    {
        GfString kit;
        {
            // The lock covers only the copy, so it is not held while the button text is set.
            std::lock_guard<std::mutex> lock(setup.m_userPageMutex);
            kit = setup.m_userKitFileName;
        }
        setup.setButtonText(c_userPageClose, setupCommandText(kit));
        return Then::Base;
    }
    static Then factoryFirmware(IMXSetup& setup, const ChannelEvent&)
    {
        setup.setButtonText(c_userPageClose, "Factory Firmware");
        return Then::Base;
    }
    static Then previousFirmware(IMXSetup& setup, const ChannelEvent&)
    {
        setup.setButtonText(c_userPageClose, GfString("Previous Firmware v") + setup.m_previousFirmwareVersion);
        return Then::Base;
    }
    static Then userPageChoose(IMXSetup& setup, const ChannelEvent&)
    {
        setup.showUserPageList();
        return Then::Done;
    }
    static Then userPageRow(IMXSetup& setup, const ChannelEvent& event)
    {
        setup.selectUserPage(event.channel, event.state);
        return Then::Done;
    }
    static Then userPageClose(IMXSetup& setup, const ChannelEvent&)
    {
        setup.closeUserPageList();
        return Then::Done;
    }
    static Then userPageInstall(IMXSetup& setup, const ChannelEvent&)
    {
        setup.installUserPage();
        return Then::Done;
    }
    static Then expansionBox(IMXSetup& setup, const ChannelEvent&)
    {
        setup.switchExpansionBox();
        return Then::Done;
    }
    // Only with a camera.
    static Then camera(IMXSetup& setup, const ChannelEvent&)
    {
        PHAL* phal = setup.platform();
        if (!phal || !phal->hasCamera())
            return Then::Done;
        // Without a camera this point is not reached, so the record, the screen and the bus stay
        // as they are.
        const uint16_t enabled = toggled(setup.m_localInfo->get(&LocalRecord::cameraEnable));
        setup.m_localInfo->setCameraEnable(enabled);
        setup.updateScreen();
        // Enabled: the camera's USB line to the external bus; disabled:
        // back to the internal one. A running capture keeps its bus.
        IMXCameraManager::getInstance()->switchCameraBus(enabled == 0, false);
        return Then::Done;
    }
    static Then videoSnapshot(IMXSetup& setup, const ChannelEvent&)
    {
        LocalInfo& s = *setup.m_localInfo;
        // Only the lowest bit counts: 0 turns on and 1 turns off.
        s.setVideoSnapshotEnable((s.get(&LocalRecord::videoSnapshotEnable) & 1) == 0);
        setup.updateScreen();
        return Then::Done;
    }
};

// The platform's channel table. The first row that holds a channel wins, so a range must not cover
// a channel that has a later row of its own. The table is static, which keeps the returned span
// valid after the call.
std::span<const IMXSetup::ChannelHandlers::Row> IMXSetup::ChannelHandlers::rows()
{
    using H = ChannelHandlers;
    constexpr ChannelOn press = ChannelOn::Press;
    constexpr ChannelOn release = ChannelOn::Release;
    constexpr ChannelOn both = ChannelOn::Both;
    static constexpr Row table[] = {
        channelRow(c_rebootKey, both, &H::rebootKey),
        channelRow(c_shutdownKey, both, &H::shutdownKey),
        channelRow(c_protectedPageKey, press, &H::protectedPageKey),
        channelRow(c_connectionTypeCycle, both, &H::connectionTypeCycle),
        channelRow(c_networkApply, both, &H::applyOrDone),
        channelRow(c_setupDone, both, &H::applyOrDone),
        // The press of OK does nothing; its release confirms.
        channelRow(c_confirmOk, release, &H::toBase),
        channelRow(c_rotateDisplay, press, &H::rotateDisplay),
        channelRow(c_enhancedPowerToggle, press, &H::enhancedPower),
        channelRow(c_firmwareKit, both, &H::firmwareKit),
        channelRow(c_factoryFirmware, both, &H::factoryFirmware),
        channelRow(c_previousFirmware, both, &H::previousFirmware),
        channelRow(c_userPageChoose, press, &H::userPageChoose),
        channelRows(c_userPageRowFirst, c_userPageRowLast, press, &H::userPageRow),
        channelRow(c_userPageClose, press, &H::userPageClose),
        channelRow(c_userPageInstall, press, &H::userPageInstall),
        channelRow(c_cameraToggle, press, &H::camera),
        channelRow(c_expansionBoxToggle, press, &H::expansionBox),
        channelRow(c_videoSnapshotToggle, press, &H::videoSnapshot),
    };
    return table;
}

// An event ends here when its row does not answer this half or its handler returns Done; an event
// without a row, or with Base as the result, goes on to Setup. The press of OK (state 1) meets a
// release row and is dropped, while its release (state 0) is answered by toBase and reaches Setup.
void IMXSetup::checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source)
{
    log()->Log(LogCat::Setup, LogLevel::Diag, "IMXSetup::checkChannelInput port[%d] channel[%d] state[%d]", port,
        channel, state);
    if (const ChannelHandlers::Row* row = findChannelRow(ChannelHandlers::rows(), channel)) {
        // The order of the two tests matters: the handler must not run for a half its row does not
        // answer.
        if (!row->answers(state)
            || row->handler(*this, ChannelEvent { port, channel, state, source }) == ChannelHandlers::Then::Done)
            return;
    }
    Setup::checkChannelInput(port, channel, state, source);
}

void IMXSetup::updateButton(uint16_t channel, bool sendLevels)
{
    // These four channels share one volume label on button 35: 80 reads High, 60 Medium, 25 Low
    // and 24 Off. The base still gets its turn below.
    if (channel == 6 || channel == 7 || channel == 8 || channel == 441) {
        const int volume = m_localInfo->get(&LocalRecord::volume);
        const char* label = volume >= 75 ? "High" : volume >= 50 ? "Medium" : volume >= 25 ? "Low" : "Off";
        setButtonText(35, label);
        if (sendLevels)
            m_host.sendLevel(3, static_cast<uint8_t>(volume));
    }
    Setup::updateButton(channel, sendLevels);
}

void IMXSetup::updateScreen()
{
    Setup::updateScreen();
    // These three toggles are set after the base has drawn its own, each from the low byte of its
    // record value.
    m_host.setChannel(1220, m_localInfo->get(&LocalRecord::breakoutBoxEnable) & 0xFF);
    m_host.setChannel(1216, m_localInfo->get(&LocalRecord::cameraEnable) & 0xFF);
    m_host.setChannel(1225, m_localInfo->get(&LocalRecord::videoSnapshotEnable) & 0xFF);
}

// Steps a key while it is held. The volume keys are finished here; other keys go to the pages
// first and to stepRepeatKey last.
void IMXSetup::checkRepeatKey(uint16_t channel)
{
    const int volume = m_localInfo->get(&LocalRecord::volume);
    switch (channel) {
    case 6:
        // Up to the next quarter: 60 becomes 75, 75 becomes 100, and 100 stays.
        m_localInfo->setVolume(volume < 25 ? 25 : volume < 50 ? 50 : volume < 75 ? 75 : 100);
        updateButton(6, true);
        return;
    case 7:
        // Down to the next quarter: 60 becomes 50, 25 becomes 0, and 0 stays.
        m_localInfo->setVolume(volume > 75 ? 75 : volume > 50 ? 50 : volume > 25 ? 25 : 0);
        updateButton(7, true);
        return;
    // These two channels skip the pages and are stepped directly.
    case 9:
    case 10:
        stepRepeatKey(channel);
        return;
    default:
        break;
    }
    for (SetupPageId id : c_repeatOrder) {
        if (SetupPageManager* page = m_pages[static_cast<size_t>(id)].get())
            page->checkRepeatKey(channel);
    }
    stepRepeatKey(channel);
}

// Fits the setup pages to the hardware. A missing platform is treated as one without the optional
// parts, so the matching buttons are disabled or hidden.
void IMXSetup::realize()
{
    // A kit or packages announced before the pages were realised stay offered.
    bool kit = false;
    bool pages = false;
    {
        // Both flags are copied under one lock and the commands are sent after it is released.
        std::lock_guard<std::mutex> lock(m_userPageMutex);
        kit = m_userKitPresent;
        pages = m_userPagesPresent;
    }
    command(makeEnableCommand(1089, kit));
    command(makeEnableCommand(1090, pages));
    PHAL* phal = platform();
    if (!phal || !phal->hasCamera())
        command(makeSubpageCommand(1260, false, "__spPanelCameraEnable", 0, 0));
    // No platform counts as TaveloS. The two branches show opposite subpages: this one hides the
    // lamp hours and offers the plain calibration, the other shows the lamp hours and the
    // calibration test.
    if (!phal || phal->isTaveloS()) {
        log()->Log(LogCat::Setup, LogLevel::Info, "IMXSetup::realize TaveloS detected");
        command(makeSubpageCommand(1272, false, "__spStatusLampHours", 0, 0));
        command(makeSubpageCommand(1269, false, "__spDisplayCalibrationTest", 0, 0));
        command(makeSubpageCommand(1269, true, "__spDisplayCalibration", 0, 0));
    } else {
        log()->Log(LogCat::Setup, LogLevel::Info, "IMXSetup::realize TaveloX detected");
        command(makeSubpageCommand(1272, true, "__spStatusLampHours", 0, 11));
        command(makeSubpageCommand(1269, true, "__spDisplayCalibrationTest", 0, 0));
        command(makeSubpageCommand(1269, false, "__spDisplayCalibration", 0, 0));
    }
    // Settled before any page is realised, so a page that asks translateSystemName during its
    // realize already gets the variant for this panel.
    updatePanelResolution();
    updateScreen();
    // Channel 0 is not a volume channel, so this call goes straight through to the base.
    updateButton(0, true);
    showScreenSize();
    for (SetupPageId id : c_realizeFirst) {
        if (SetupPageManager* page = m_pages[static_cast<size_t>(id)].get())
            page->realize();
    }
    if (!phal || !phal->supportsIntercom())
        command(makeEnableCommand(429, false));
    if (!phal || !phal->hasSerialSensorBoard()) {
        command(makeEnableCommand(1146, false));
        command(makeEnableCommand(1147, false));
        command(makeEnableCommand(1148, false));
    }
    // One of the two sensors is enough to keep this button enabled.
    if (!phal || (!phal->hasMotionSensor() && !phal->hasLightSensor()))
        command(makeEnableCommand(1292, false));
    for (SetupPageId id : c_realizeLast) {
        if (SetupPageManager* page = m_pages[static_cast<size_t>(id)].get())
            page->realize();
    }
    Setup::realize();
    readUpgradeType();
    if (m_localInfo->get(&LocalRecord::breakoutBoxEnable) != 0)
        expansionBoxLink(true);
}

void IMXSetup::rotateDisplay()
{
    // Only 0 and 90 change places. Another rotation, such as 180, is kept and its label shows the
    // angle without an orientation.
    if (m_rotation == 0)
        m_rotation = 90;
    else if (m_rotation == 90)
        m_rotation = 0;
    PHAL* phal = platform();
    if (phal)
        phal->setRotation(m_rotation);
    GfString text = number(m_rotation);
    // The degree sign of the panel's 8-bit text.
    text += static_cast<char>(0xB0);
    if (m_rotation == 0)
        text += " - Landscape";
    else if (m_rotation == 90)
        text += " - Portrait";
    setButtonText(69, text);
    m_host.invalidateScreen();
    // Must come before the exit below, which ends the program.
    saveSettings();
    // The program starts again in the new orientation.
    App::getInstance()->exitP7("Change Rotation Value");
}

void IMXSetup::showScreenSize()
{
    long width = m_localInfo->get(&LocalRecord::screenWidth);
    long height = m_localInfo->get(&LocalRecord::screenHeight);
    PHAL* phal = platform();
    // Asked of the platform, not taken from m_rotation. At a quarter turn a record of 1280 by 800
    // is shown as "800x1280".
    const int rotation = phal ? phal->getRotation() : 0;
    if (rotation == 90 || rotation == 270)
        std::swap(width, height);
    setButtonText(925, number(width) + "x" + number(height));
}

void IMXSetup::updatePanelResolution()
{
    int width = m_host.screenWidth();
    int height = m_host.screenHeight();
    GfString suffix = "-landscape";
    PHAL* phal = platform();
    const int rotation = phal ? phal->getRotation() : 0;
    PHALInfo* info = phal ? phal->getPhalInfo() : nullptr;
    // Board type 8 uses the portrait names whatever its rotation.
    if (rotation == 90 || rotation == 270 || (info && info->getBoardType() == 8)) {
        suffix = "-portrait";
        std::swap(width, height);
    }
    const GfString size = "-" + number(width) + "x" + number(height);
    // The names are built from the key, which stays plain, so a second run does not add a suffix
    // to a suffix.
    for (auto& [base, name] : m_popupNames) {
        // The exact size is tried before the orientation: "__keypad-1280x800", then
        // "__keypad-landscape". With neither popup present the name keeps its value.
        for (const GfString& candidate : { base + size, base + suffix }) {
            log()->Log(LogCat::Setup, LogLevel::Diag, "%s checking for %s", "updatePanelResolution", candidate.c_str());
            if (m_host.isPopup(candidate)) {
                log()->Log(LogCat::Setup, LogLevel::Info, "%s %s found: changing %s", "updatePanelResolution",
                    candidate.c_str(), name->c_str());
                *name = candidate;
                // Leaves only the inner loop, so the exact size wins and the next popup is still
                // looked up.
                break;
            }
        }
    }
}

// Gives the variant chosen for a plain popup name. The result is empty for a name not in the map
// and for one whose stored name is still the plain one, so a caller must take empty as no
// replacement.
GfString IMXSetup::translateSystemName(const GfString& name)
{
    auto found = m_popupNames.find(name);
    return found != m_popupNames.end() && *found->second != name ? *found->second : GfString();
}
