// The Bluetooth devices of the setup pages and their on-screen table: up to
// 9 rows on the device-search page, 5 elsewhere, scrolled by one row, one
// row selectable. Rows i (0-8) show name, address and "Yes"/"No" for
// connected on addresses 1155+3i..1157+3i; feedback 1155+i marks the
// selected device.
//
// The manager's dispatcher thread changes the list while the input thread
// presses rows: listLock guards the devices, selectionLock the selection and
// the pending press; each is taken alone, never both at once.
#pragma once

#include "base/GfString.h"
#include "setup/SetupBtScanElement.h"

#include <atomic>
#include <map>
#include <mutex>

class Setup;

class SiteSurveyBt {
public:
    static constexpr int c_maxRows = 9;

    explicit SiteSurveyBt(Setup& owner);

    void addScanElement(const GfString& address, const GfString& name, int paired, int connected, int deviceType);
    void updateScanElement(const GfString& address, int connected);
    void removeScanElement(const GfString& address);
    void selectNetwork(int channel);
    SetupBtScanElement getSelectedNetwork();
    void scrollUp();
    void scrollDown();
    void clearScreen();
    void clearSiteSurvey();
    void updateScreen(int rows);

    size_t size();
    int firstRow() const { return m_firstRow.load(); }

private:
    void enable(uint32_t address, bool on);
    void text(uint32_t address, const GfString& value);

    Setup& m_owner;
    std::map<GfString, SetupBtScanElement> m_devices;
    std::mutex m_listLock;
    std::mutex m_selectionLock;
    std::atomic<int> m_firstRow { 0 };
    SetupBtScanElement m_selectedElement;
    int m_pendingRow = -1;
    bool m_rowPressed = false;
};
