// The mesh settings page: the extended PAN id, the AES key and its use, the
// radio's identity and network values; the mesh statistics popup, fed every
// second while it is shown; and the mesh site survey popup (SiteSurveyMesh),
// whose connect takes over the selected network's extended PAN id.
//
// The network page manager owns it on a panel with a mesh radio, forwards
// the mesh channels and calls update from its refresh. The settings live in
// the settings store; the mesh transport re-reads them when told
// (applyMeshSettings).
//
// Threads: the statistics timer on the slow timer thread, input and keyboard
// completions on the event loop.
#pragma once

#include "base/GfString.h"
#include "base/TimerInterface.h"
#include "setup/mesh/MeshRadio.h"

#include <cstdint>
#include <memory>

class LocalInfo;
class Setup;
class SetupHost;
class SetupNetwork;
class SiteSurveyMesh;
class TimerManager;

class MeshInterface : public TimerInterface {
public:
    static constexpr const char* c_statisticsPopup = "__statistics_Mesh";
    static constexpr int c_statisticsTimerId = 1;
    static constexpr uint32_t c_statisticsMs = 1000;
    static constexpr const char* c_extPanIdMask = "RBV00000";
    static constexpr size_t c_extPanIdSize = 8;

    // The radio it shows and sets, the timers of its statistics and of its
    // survey; network, when given, redraws the page after an entry (else
    // this page alone).
    MeshInterface(Setup& setup, SetupNetwork* network, std::unique_ptr<MeshRadio> radio, TimerManager& timers);
    ~MeshInterface() override;

    void timerDone(int id) override;
    void updateMeshStatistics();
    void update(int channel);
    void applyMeshSettings(int channel);
    void checkChannelInput(uint16_t port, uint16_t channel, int value);
    void openSiteSurvey();

    // Keyboard completions; true when the entry was taken.
    bool callbackExtPanId(const char* text);
    bool callbackAESKey(const char* text);

    SiteSurveyMesh* siteSurvey() { return m_siteSurvey.get(); }
    // The AES key's input mask: 16 pairs of mask digits joined by ':'.
    static GfString aesKeyMask();

private:
    void connectSelected();
    void refresh(int channel);
    void setText(uint32_t address, const GfString& text);
    static void entryDone(void* owner, const char* text);

    Setup& m_setup;
    SetupHost& m_host;
    SetupNetwork* m_setupNetwork;
    LocalInfo* m_localInfo;
    std::unique_ptr<MeshRadio> m_radio;
    std::unique_ptr<SiteSurveyMesh> m_siteSurvey;
    TimerManager& m_timers;
    bool (MeshInterface::*m_completion)(const char*) = nullptr;
};
