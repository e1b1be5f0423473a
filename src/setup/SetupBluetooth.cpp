#include "setup/SetupBluetooth.h"

#include "base/Logger.h"
#include "kv/CKvProperty.h"
#include "kv/kvTask.h"
#include "settings/LocalInfo.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SiteSurveyBt.h"
#include "xml/XmlDataPaths.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

Logger* log()
{
    return Logger::Instance();
}

constexpr uint16_t c_chanEnable = 1150;
constexpr uint16_t c_chanStartSearch = 1151;
constexpr uint16_t c_chanStopSearch = 1152;
constexpr uint16_t c_chanConnect = 1153;
constexpr uint16_t c_chanRemove = 1154;
constexpr uint16_t c_chanFirstRow = 1155;
constexpr uint16_t c_chanLastRow = 1164;
constexpr uint16_t c_chanScrollUp = 1165;
constexpr uint16_t c_chanScrollDown = 1166;
constexpr uint16_t c_chanPair = 1168;
constexpr uint32_t c_pairButton = 1188;
constexpr uint32_t c_warningText = 1102;
constexpr uint32_t c_warningState = 21;
constexpr int c_warningMessage = 20;
constexpr int c_failureShownMs = 1500;
constexpr int c_searchRows = 9;
constexpr int c_rows = 5;

void onPassKey(void* owner, const char* text)
{
    static_cast<SetupBluetooth*>(owner)->newPassKey(text);
}

void onAbort(void* owner, const char* text)
{
    static_cast<SetupBluetooth*>(owner)->abortPasskey(text);
}

} // namespace

GfString SetupBluetooth::productPin()
{
    const GfString path = XmlDataPaths::getInstance()->getDataDirectory() + "../product.conf";
    KvPropMap map;
    if (!CKvProperty::loadFile(path.c_str(), map))
        return GfString();
    auto found = map.find(c_pinKey);
    const bool digits = found != map.end() && found->second.size() == 4
        && std::all_of(found->second.begin(), found->second.end(), [](unsigned char c) { return std::isdigit(c); });
    if (!digits) {
        log()->Log(LogCat::Setup, LogLevel::Warn, "SetupBluetooth::productPin %s holds no four-digit %s", path.c_str(),
            c_pinKey);
        return GfString();
    }
    return GfString(found->second.c_str());
}

SetupBluetooth::SetupBluetooth(
    Setup& owner, ManagerFactory factory, LocalInfo& settings, TimerManager& timers, PinSource defaultPin)
    : TimerInterface(timers)
    , m_owner(owner)
    , m_localInfo(&settings)
    , m_list(std::make_unique<SiteSurveyBt>(owner))
    , m_pin(defaultPin ? defaultPin() : GfString())
    , m_defaultPin(std::move(defaultPin))
    , m_pinPause([](long ms) { kvTaskDelay(ms); })
{
    if (factory)
        m_machine = factory(*this);
}

SetupBluetooth::~SetupBluetooth()
{
    timerStopAll();
    // The manager's thread calls into the list: the manager goes first.
    m_machine.reset();
    m_list.reset();
}

void SetupBluetooth::enable(uint32_t address, bool on)
{
    m_owner.host().command(makeEnableCommand(address, on));
}

void SetupBluetooth::disableDeviceButtons()
{
    enable(c_pairButton, false);
    enable(c_chanConnect, false);
    enable(c_chanRemove, false);
}

void SetupBluetooth::warningText(const GfString& text)
{
    m_owner.host().command(makeTextCommand(c_warningText, c_warningState) + text);
}

bool SetupBluetooth::managerAdapter()
{
    return m_machine && m_machine->adapterPresent();
}

bool SetupBluetooth::isActive()
{
    return m_localInfo->get(&LocalRecord::bluetoothEnable) != 0 && managerAdapter();
}

bool SetupBluetooth::searchPageShown()
{
    return m_owner.host().currentPageName() == c_searchPage;
}

void SetupBluetooth::flipBack()
{
    m_owner.host().flipBack();
}

void SetupBluetooth::refresh()
{
    m_list->updateScreen(searchPageShown() ? c_searchRows : c_rows);
}

void SetupBluetooth::refillList()
{
    if (m_localInfo->get(&LocalRecord::bluetoothEnable) == 0)
        return;
    if (m_machine)
        m_machine->updateDeviceDisplay();
    m_list->updateScreen(c_rows);
}

void SetupBluetooth::setPin(const GfString& pin)
{
    std::lock_guard<std::mutex> lock(m_pinMutex);
    m_pin = pin;
}

void SetupBluetooth::audioGatewayEvent(int code)
{
    if (m_machine)
        m_machine->audioGatewayEvent(code);
}

void SetupBluetooth::realize()
{
    m_list->clearScreen();
    if (m_machine) {
        m_machine->start();
        m_machine->setPowered(m_localInfo->get(&LocalRecord::bluetoothEnable) != 0);
        m_adapterPresent = m_machine->adapterPresent();
        m_owner.host().setChannel(c_chanEnable, isActive());
        enable(c_chanEnable, m_adapterPresent.load());
        enable(c_chanStartSearch, isActive());
        for (uint16_t channel :
            { c_chanConnect, c_chanRemove, c_chanStopSearch, c_chanPair, c_chanScrollUp, c_chanScrollDown })
            m_owner.host().setChannel(channel, 1);
        disableDeviceButtons();
    }
    m_list->updateScreen(c_rows);
}

void SetupBluetooth::checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification*)
{
    if (state == 0 || port != 0)
        return;
    switch (channel) {
    case c_chanEnable: {
        log()->Log(LogCat::Setup, LogLevel::Diag, ">>>> SetupBluetooth::checkChannelInput chanBluetoothEnable");
        if (!managerAdapter())
            return;
        const uint16_t on = m_localInfo->get(&LocalRecord::bluetoothEnable) == 0 ? 1 : 0;
        m_localInfo->setBluetoothEnable(on);
        m_machine->setPowered(on != 0);
        m_owner.host().setChannel(c_chanEnable, on);
        enable(c_chanStartSearch, on != 0);
        m_list->clearSiteSurvey();
        if (on == 0) {
            disableDeviceButtons();
        } else {
            m_machine->updateDeviceDisplay();
            m_list->updateScreen(c_rows);
        }
        m_owner.host().invalidateScreen();
        return;
    }
    case c_chanStartSearch:
        if (m_localInfo->get(&LocalRecord::bluetoothEnable) == 0)
            return;
        log()->Log(LogCat::Setup, LogLevel::Diag, ">>>> SetupBluetooth::checkChannelInput chanBluetoothStartSearch");
        m_list->clearSiteSurvey();
        if (managerAdapter())
            m_machine->startDiscovery();
        m_owner.host().flipToPage(c_searchPage);
        disableDeviceButtons();
        return;
    case c_chanStopSearch:
        log()->Log(LogCat::Setup, LogLevel::Diag, ">>>> SetupBluetooth::checkChannelInput chanBluetoothStopSearch");
        m_list->clearSiteSurvey();
        flipBack();
        if (managerAdapter())
            m_machine->stopDiscovery();
        refillList();
        return;
    case c_chanConnect:
        if (managerAdapter()) {
            const SetupBtScanElement selected = m_list->getSelectedNetwork();
            log()->Log(LogCat::Setup, LogLevel::Diag, ">>>> SetupBluetooth::checkChannelInput: connDevice: %s",
                selected.address.c_str());
            if (selected.connected == 0)
                m_machine->connectDevice(selected.address);
            else
                m_machine->disconnectDevice(selected.address);
        }
        return;
    case c_chanRemove:
        if (managerAdapter()) {
            const SetupBtScanElement selected = m_list->getSelectedNetwork();
            log()->Log(LogCat::Setup, LogLevel::Diag, ">>>> SetupBluetooth::checkChannelInput: removeDevice: %s",
                selected.address.c_str());
            m_machine->removeDevice(selected.address);
        }
        return;
    case c_chanScrollUp:
        m_list->scrollUp();
        refresh();
        return;
    case c_chanScrollDown:
        m_list->scrollDown();
        refresh();
        return;
    case c_chanPair: {
        const SetupBtScanElement selected = m_list->getSelectedNetwork();
        log()->Log(LogCat::Setup, LogLevel::Diag,
            ">>>> SetupBluetooth::checkChannelInput chanBluetoothSiteSurveyConnect to %s", selected.address.c_str());
        if (managerAdapter()) {
            log()->Log(LogCat::Setup, LogLevel::Diag,
                ">>>> SetupBluetooth::checkChannelInput: pairDeviceAndConnect: %s", selected.address.c_str());
            m_machine->pairDeviceAndConnect(selected.address, selected.deviceType);
        }
        return;
    }
    default:
        if (channel >= c_chanFirstRow && channel <= c_chanLastRow) {
            m_list->selectNetwork(channel);
            refresh();
        }
        return;
    }
}

void SetupBluetooth::timerDone(int)
{
    m_waitingForPin = false;
}

void SetupBluetooth::addDevice(const SetupBtScanElement* device, bool refresh)
{
    if (device == nullptr || !isActive())
        return;
    m_list->addScanElement(device->address, device->name, device->paired, device->connected, device->deviceType);
    if (refresh)
        m_list->updateScreen(c_rows);
}

void SetupBluetooth::updateDevice(const GfString& address, int connected)
{
    m_list->updateScanElement(address, connected);
    m_list->updateScreen(c_searchRows);
}

void SetupBluetooth::removeDevice(const GfString& address, bool refresh)
{
    m_list->removeScanElement(address);
    if (refresh)
        m_list->updateScreen(c_rows);
}

void SetupBluetooth::controlsChange(bool adapterPresent)
{
    m_adapterPresent = adapterPresent;
    if (!adapterPresent) {
        m_list->clearSiteSurvey();
        if (searchPageShown())
            flipBack();
        m_owner.host().invalidateScreen();
    }
    const bool active = isActive();
    m_owner.host().setChannel(c_chanEnable, active);
    enable(c_chanEnable, adapterPresent);
    enable(c_chanStartSearch, active);
    if (!active) {
        disableDeviceButtons();
        return;
    }
    if (!m_machine->updateDeviceDisplay())
        m_list->clearSiteSurvey();
    m_list->updateScreen(c_rows);
}

void SetupBluetooth::showPairingInProgress(bool show)
{
    m_owner.host().detachPopupAnywhere(Setup::c_warningPopup);
    if (!show)
        return;
    warningText("Pairing in progress...");
    m_owner.showWarningMessage(c_warningMessage, 0, false, GfString());
}

bool SetupBluetooth::requestPinFromUser(GfString& pin, int deviceType)
{
    log()->Log(LogCat::Setup, LogLevel::Info, ">>>> SetupBluetooth: Popup Keypad for new PIN.");
    m_pinEntered = false;
    m_waitingForPin = true;
    const GfString initial = m_defaultPin ? m_defaultPin() : GfString();
    m_owner.host().showKeyboard(
        m_owner.getKeypadPopupName(), initial.c_str(), "Enter Pincode", this, onPassKey, onAbort);
    timerStart(c_pinWaitMs, 1, c_pinTimerId);
    while (m_waitingForPin.load())
        m_pinPause(c_pinPollMs);
    timerStop(c_pinTimerId);
    log()->Log(LogCat::Setup, LogLevel::Info, ">>>> SetupBluetooth: PIN wait ended");
    GfString stored;
    {
        std::lock_guard<std::mutex> lock(m_pinMutex);
        if (!m_pinEntered.load())
            m_pin.clear();
        stored = m_pin;
    }
    if (m_pinEntered.load() && deviceType == 1) {
        // Only the typed PIN is made fit for the command; the message's own
        // blank lines stay.
        char text[256];
        std::snprintf(text, sizeof text, "Please enter the pincode \"%s\" on the keyboard.\n\n",
            setupCommandText(stored).c_str());
        warningText(text);
        m_owner.showWarningMessage(c_warningMessage, 0, true, GfString());
    }
    pin = stored;
    return true;
}

void SetupBluetooth::pairingComplete(bool success)
{
    log()->Log(LogCat::Setup, LogLevel::Info, "SetupBluetooth::pairingComplete() entered");
    m_owner.host().detachPopupAnywhere(Setup::c_warningPopup);
    if (success) {
        m_list->clearSiteSurvey();
        if (searchPageShown())
            flipBack();
        refillList();
        return;
    }
    log()->Log(LogCat::Setup, LogLevel::Info, "SetupBluetooth::pairingComplete() Handle Pairing Failed");
    if (searchPageShown()) {
        m_list->clearSiteSurvey();
        flipBack();
    }
    log()->Log(LogCat::Setup, LogLevel::Info, "SetupBluetooth::pairingComplete() Notify Pairing Failed");
    warningText("Pairing not successful");
    m_owner.showWarningMessage(c_warningMessage, c_failureShownMs, true, GfString());
    log()->Log(LogCat::Setup, LogLevel::Info, "SetupBluetooth::pairingComplete() Update Display");
    refillList();
}

void SetupBluetooth::newPassKey(const char* key)
{
    log()->Log(LogCat::Setup, LogLevel::Info, "SetupBluetooth::newPassKey a new PIN was entered");
    setPin(key ? key : "");
    m_pinEntered = true;
    m_waitingForPin = false;
}

bool SetupBluetooth::abortPasskey(const char*)
{
    log()->Log(LogCat::Setup, LogLevel::Info, "SetupBluetooth::abortPasskey the PIN entry was aborted");
    m_waitingForPin = false;
    return true;
}
