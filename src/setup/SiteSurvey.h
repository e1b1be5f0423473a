// The Wi-Fi site survey page "__siteSurvey": the access points the panel's
// Wi-Fi interface hears, ten rows at a time (SSID, channel, security,
// signal, MAC), sorted by any column and scrolled.
//
// The collector thread (ScanDataCollector) adds what each scan reports and
// ages the list by one scan; an access point not heard three scans in a row
// leaves it. Every two seconds, and after each column or scroll button, the
// page is drawn from a sorted copy, so the collector waits only for the copy.
// The list has its own lock; the sort column, direction and first row are
// the page's input thread's.
//
// A row press selects its access point at the next drawing (a second press
// of it clears the selection); the selection has its own lock, never held
// with the list's. Button 793 acts on the selected access point while it is
// on screen.
#pragma once

#include "base/TimerInterface.h"
#include "setup/ScanElement.h"
#include "setup/SurveyList.h"

#include <memory>
#include <vector>

class ScanDataCollector;
class TimerManager;

class SiteSurvey : public TimerInterface {
public:
    static constexpr int c_updateTimerId = 1;
    static constexpr uint32_t c_updateMs = 2000;
    static constexpr int c_rows = SurveyChannels::c_rows;
    static constexpr int c_newLifetime = 4;
    static constexpr int c_weakestSignal = -99;

    // Starts the collector unless told not to (tests feed the list).
    SiteSurvey(SetupHost& host, TimerManager& timers = programTimers(), bool collect = true);
    ~SiteSurvey() override;

    void timerDone(int id) override;
    void updateScreen();
    void addScanElement(const char* mac, const char* ssid, int channel, BroadcastSecurity security,
        const char* securityText, int signal);
    void updateScanCounts();
    void clearScreen();
    // 0 MAC, 1 SSID, 2 channel, 3 security, 4 signal.
    void sortSelect(int column);
    void setSortDirection(bool direction);
    void scrollUp();
    void scrollDown();
    // A press of the row button (channel 740 to 749).
    void selectAP(int channel);
    // The selected access point, or the blank entry.
    _ScanElement getSelectedAP();

    std::vector<_ScanElement> elements();
    int firstRow() const { return m_list.firstRow(); }

private:
    std::vector<_ScanElement> sorted();
    void takeRowPress(const std::vector<_ScanElement>& list);

    SurveyList<_ScanElement> m_list;
    std::unique_ptr<ScanDataCollector> m_collector;
    int m_sortColumn = 0;
    bool m_sortDirection = false;
};
