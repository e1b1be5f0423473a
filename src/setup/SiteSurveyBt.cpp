#include "setup/SiteSurveyBt.h"

#include "base/Logger.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"

#include <vector>

namespace {

Logger* log()
{
    return Logger::Instance();
}

constexpr uint32_t c_rowBase = 1155;
constexpr uint32_t c_scrollUp = 1185;
constexpr uint32_t c_scrollDown = 1186;
constexpr uint32_t c_pairButton = 1188;
constexpr uint32_t c_connectButton = 1153;
constexpr uint32_t c_removeButton = 1154;

} // namespace

SiteSurveyBt::SiteSurveyBt(Setup& owner)
    : m_owner(owner)
{
    log()->Log(LogCat::Setup, LogLevel::Diag, ">>>> SetupBluetooth: SiteSurveyBt...");
}

void SiteSurveyBt::enable(uint32_t address, bool on)
{
    m_owner.host().command(makeEnableCommand(address, on));
}

void SiteSurveyBt::text(uint32_t address, const GfString& value)
{
    m_owner.host().command(makeTextCommand(address, 0) + setupCommandText(value));
}

size_t SiteSurveyBt::size()
{
    std::lock_guard<std::mutex> lock(m_listLock);
    return m_devices.size();
}

void SiteSurveyBt::addScanElement(
    const GfString& address, const GfString& name, int paired, int connected, int deviceType)
{
    std::lock_guard<std::mutex> lock(m_listLock);
    auto found = m_devices.find(address);
    if (found != m_devices.end()) {
        log()->Log(LogCat::Setup, LogLevel::Diag, ">>>> SiteSurveyBt::addScanElement; element already in table");
        found->second.connected = connected;
        found->second.name = name;
        found->second.deviceType = deviceType;
        return;
    }
    SetupBtScanElement element;
    element.address = address;
    element.name = name;
    element.paired = paired;
    element.connected = connected;
    element.deviceType = deviceType;
    m_devices.emplace(address, element);
}

void SiteSurveyBt::updateScanElement(const GfString& address, int connected)
{
    std::lock_guard<std::mutex> lock(m_listLock);
    auto found = m_devices.find(address);
    if (found == m_devices.end()) {
        log()->Log(LogCat::Setup, LogLevel::Diag, ">>>> SiteSurveyBt::updateScanElement; Error - no element found");
        return;
    }
    log()->Log(LogCat::Setup, LogLevel::Diag, ">>>> SiteSurveyBt::updateScanElement; element found");
    found->second.connected = connected;
}

void SiteSurveyBt::removeScanElement(const GfString& address)
{
    bool wasSelected = false;
    {
        std::lock_guard<std::mutex> lock(m_selectionLock);
        if (m_selectedElement.address == address) {
            wasSelected = true;
            m_pendingRow = -1;
            m_rowPressed = false;
            m_selectedElement = SetupBtScanElement();
        }
    }
    if (wasSelected) {
        enable(c_pairButton, false);
        enable(c_connectButton, false);
        enable(c_removeButton, false);
    }
    std::lock_guard<std::mutex> lock(m_listLock);
    m_devices.erase(address);
}

void SiteSurveyBt::selectNetwork(int channel)
{
    std::lock_guard<std::mutex> lock(m_selectionLock);
    m_pendingRow = channel - static_cast<int>(c_rowBase);
    m_rowPressed = true;
}

SetupBtScanElement SiteSurveyBt::getSelectedNetwork()
{
    std::lock_guard<std::mutex> lock(m_selectionLock);
    return m_selectedElement;
}

void SiteSurveyBt::scrollUp()
{
    int row = m_firstRow.load();
    if (row > 0)
        m_firstRow = row - 1;
}

void SiteSurveyBt::scrollDown()
{
    // Never past the last device: a row beyond it would show nothing.
    const int count = static_cast<int>(size());
    const int row = m_firstRow.load();
    if (row + 1 < count)
        m_firstRow = row + 1;
}

void SiteSurveyBt::clearScreen()
{
    for (int i = 0; i < c_maxRows; ++i) {
        const uint32_t base = c_rowBase + 3 * static_cast<uint32_t>(i);
        for (uint32_t field = base; field < base + 3; ++field)
            text(field, "");
        m_owner.host().setChannel(static_cast<uint16_t>(c_rowBase + i), 0);
    }
    enable(c_scrollUp, false);
    enable(c_scrollDown, false);
    enable(c_pairButton, false);
    m_firstRow = 0;
    std::lock_guard<std::mutex> lock(m_selectionLock);
    m_pendingRow = -1;
    m_rowPressed = false;
    m_selectedElement = SetupBtScanElement();
}

void SiteSurveyBt::clearSiteSurvey()
{
    {
        std::lock_guard<std::mutex> lock(m_listLock);
        m_devices.clear();
    }
    clearScreen();
}

void SiteSurveyBt::updateScreen(int rows)
{
    std::vector<SetupBtScanElement> copy;
    {
        std::lock_guard<std::mutex> lock(m_listLock);
        for (const auto& [address, element] : m_devices)
            copy.push_back(element);
    }
    bool pressed = false;
    int row = -1;
    SetupBtScanElement selected;
    {
        std::lock_guard<std::mutex> lock(m_selectionLock);
        pressed = m_rowPressed;
        row = m_pendingRow;
        m_rowPressed = false;
        m_pendingRow = -1;
        selected = m_selectedElement;
    }
    const int count = static_cast<int>(copy.size());
    const int first = m_firstRow.load();
    const auto mark = [&](const GfString& address, bool on) {
        for (auto& element : copy) {
            if (element.address == address)
                element.selected = on;
        }
        std::lock_guard<std::mutex> lock(m_listLock);
        auto found = m_devices.find(address);
        if (found != m_devices.end())
            found->second.selected = on;
    };
    if (pressed && row >= 0 && first + row < count) {
        SetupBtScanElement& element = copy[static_cast<size_t>(first + row)];
        if (!element.selected) {
            if (selected.selected)
                mark(selected.address, false);
            mark(element.address, true);
            std::lock_guard<std::mutex> lock(m_selectionLock);
            m_selectedElement = element;
        } else {
            mark(element.address, false);
            {
                std::lock_guard<std::mutex> lock(m_selectionLock);
                m_selectedElement = SetupBtScanElement();
            }
            enable(c_pairButton, false);
            enable(c_connectButton, false);
            m_owner.setButtonText(c_connectButton, "Disconnect");
            enable(c_removeButton, false);
        }
    }
    enable(c_scrollDown, rows < count - first);
    enable(c_scrollUp, first >= 1);
    const int shown = rows < c_maxRows ? rows : c_maxRows;
    int i = 0;
    for (; i < shown && first + i < count; ++i) {
        const SetupBtScanElement& element = copy[static_cast<size_t>(first + i)];
        const uint32_t base = c_rowBase + 3 * static_cast<uint32_t>(i);
        log()->Log(LogCat::Setup, LogLevel::Diag, "ScanElementBt::updateScreen populating row %i", i);
        text(base, element.name);
        text(base + 1, element.address);
        text(base + 2, element.connected ? "Yes" : "No");
        const uint16_t feedback = static_cast<uint16_t>(c_rowBase + i);
        if (element.selected) {
            log()->Log(LogCat::Setup, LogLevel::Diag, ">>>> SiteSurveyBt::updateScreen - row selected: %i, channel: %d",
                i, static_cast<int>(feedback));
            m_owner.host().setChannel(feedback, 1);
            enable(c_pairButton, true);
            m_owner.setButtonText(c_connectButton, element.connected ? "Disconnect" : "Connect");
            enable(c_connectButton, true);
            enable(c_removeButton, true);
        } else {
            m_owner.host().setChannel(feedback, 0);
        }
    }
    for (; i < shown; ++i) {
        const uint32_t base = c_rowBase + 3 * static_cast<uint32_t>(i);
        for (uint32_t field = base; field < base + 3; ++field)
            text(field, "");
        m_owner.host().setChannel(static_cast<uint16_t>(c_rowBase + i), 0);
    }
}
