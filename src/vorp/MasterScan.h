// The list of masters the scanner has seen, shown on the network setup's
// system page: up to 20 entries on the list buttons 1301 to 1320 of port 0,
// each a two-line text. While a MasterScan exists the scanner runs; the
// page creates it when its master list opens and deletes it when the
// installer leaves the list or picks a master.
//
// Masters are keyed by MAC text (or by IP for a blink without extended
// information) and keep their list position for the object's life; an
// entry whose host, address, model or system changes is rewritten in place.
// Texts from the network are cleaned before they enter panel commands.
//
// event runs on the event loop; hasMasterAt and getScanElement on the setup
// page's thread. The map is guarded by the data mutex; panel commands and
// channel changes are made after it is released.
#pragma once

#include "base/GfString.h"
#include "event/EventHandler.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class VORPManager;
class VorpPanelServices;

struct MsScanElementTypeStruct {
    GfString mac = "blank";
    GfString host = "blank";
    GfString ip = "blank";
    GfString model = "blank";
    uint32_t systemNumber = 0;
    uint32_t listAddress = 0;
};

class MasterScan : public EventHandler {
public:
    static constexpr uint32_t c_firstAddress = 1301;
    static constexpr uint32_t c_lastAddress = 1320;
    static constexpr uint16_t c_port = 0;
    static constexpr size_t c_textSize = 120;
    // The first row's text while no master has answered.
    static constexpr const char* c_noneFound = "No master found yet";

    // Starts the manager's scanner; a null manager (none made yet) leaves
    // the list empty and says so.
    MasterScan(void* owner, VorpPanelServices& services, VORPManager* manager);
    ~MasterScan() override;

    void event(Event* event) override;
    bool hasMasterAt(uint32_t address);
    // A copy; the blank element for an address without a master. The host
    // is replaced by the IP when the name does not lead to that address.
    MsScanElementTypeStruct getScanElement(uint32_t address);
    void clearList();
    void addMaster(
        const GfString& mac, const GfString& host, const GfString& ip, const GfString& model, uint32_t systemNumber);
    size_t masterCount();

    // The two-line list text of an element, cleaned for a panel command.
    static std::string listText(const MsScanElementTypeStruct& element);

private:
    // "^TXT-<address>,0," and the text.
    static std::string textCommand(uint32_t address, const std::string& text);
    void clearDisplay();
    void send(const std::vector<std::string>& commands);

    void* m_owner;
    VorpPanelServices& m_services;
    VORPManager* m_manager;
    std::map<GfString, MsScanElementTypeStruct> m_masters;
    uint32_t m_lastAddress = c_lastAddress;
    uint32_t m_nextAddress = c_firstAddress;
    std::recursive_mutex m_dataMutex;
};
