// The mesh site survey popup "__siteSurveyMesh": the networks the radio
// module finds, ten rows at a time (extended PAN id, channel, flag), sorted
// by any column, scrolled, with one selection.
//
// Every second the timer reads the networks the radio has found since the
// last pass; once the radio's scan is over it ages the list by one scan and
// starts the next, so a network missing from four scans in a row leaves the
// list. The timer stops by itself once the popup is closed.
//
// Threads: the timer on the slow timer thread, the buttons on the event
// loop. The list and the selection have a lock each, never held together.
#pragma once

#include "base/TimerInterface.h"
#include "setup/ScanElementMesh.h"
#include "setup/SurveyList.h"

#include <atomic>
#include <vector>

class MeshRadio;
class TimerManager;

class SiteSurveyMesh : public TimerInterface {
public:
    static constexpr const char* c_popupName = "__siteSurveyMesh";
    static constexpr int c_updateTimerId = 1;
    static constexpr uint32_t c_updateMs = 1000;
    static constexpr int c_rows = SurveyChannels::c_rows;
    static constexpr int c_newLifetime = 4;

    static const ScanElementMesh blankElement;

    SiteSurveyMesh(SetupHost& host, MeshRadio& radio, TimerManager& timers);
    ~SiteSurveyMesh() override;

    void timerDone(int id) override;
    void addScanElement(const char* extPanId, int channel, bool flag);
    void updateScanCounts();
    void updateScreen();
    void clearScreen();
    // A press of the row button (channel 740 to 749).
    void selectNetwork(int channel);
    void scrollUp();
    void scrollDown();
    // 0 name, 1 channel, 2 flag.
    void sortSelect(int column);
    void setSortDirection(bool ascending);
    ScanElementMesh getSelectedNetwork();

    std::vector<ScanElementMesh> elements();
    int firstRow() const { return m_list.firstRow(); }

private:
    std::vector<ScanElementMesh> sorted();
    void takeRowPress(std::vector<ScanElementMesh>& list);

    SetupHost& m_host;
    MeshRadio& m_radio;
    SurveyList<ScanElementMesh> m_list;
    // Set by the buttons, read by the timer's drawing too.
    std::atomic<int> m_sortColumn { 0 };
    std::atomic<bool> m_sortDirection { true };
    int m_nextIndex = 0;
};
