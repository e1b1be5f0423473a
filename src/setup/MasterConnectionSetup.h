// The network page's master connection: how the panel reaches its master
// (type, mode, address, port, system), the credentials and the device's
// number and names, shown from the settings and the live link; the entries
// that change them, the list of masters found on the network, and what the
// control link is handed of them (its transports' settings, the
// credentials).
#pragma once

#include "base/GfString.h"
#include "setup/MasterConnection.h"
#include "setup/SetupMasterLink.h"

#include <cstdint>
#include <memory>
#include <optional>

class MasterScan;
class NetworkPageContext;
class WiredNetworkSetup;

class MasterConnectionSetup {
public:
    static constexpr unsigned c_maxDeviceNumber = 32000;

    // link: the control link it sets the master's fields through; addressing
    // takes the host name the device's name gives.
    MasterConnectionSetup(
        NetworkPageContext& page, WiredNetworkSetup& addressing, std::unique_ptr<SetupMasterLink> link);
    ~MasterConnectionSetup();
    MasterConnectionSetup(const MasterConnectionSetup&) = delete;
    MasterConnectionSetup& operator=(const MasterConnectionSetup&) = delete;

    SetupMasterLink& link() { return *m_link; }

    // The master connection and device pages' channels; false for a channel
    // not theirs.
    bool checkChannelInput(uint16_t channel, int state);
    // The master list (1290 opens it, a press of 1301 to 1320 picks its
    // entry as the master and closes it); false for a channel not its own.
    bool checkMasterScanInput(uint16_t channel, bool press);
    MasterScan* masterScan() { return m_masterScan.get(); }
    // Ends the list's scanning.
    void closeMasterScan();

    // What the link took of the master connection, read once the link is up.
    void realize();
    void refreshMasterTransports();
    void updateMasterCredentials();
    void applyDefaultDeviceName();
    void initDeviceName();

    // Display.
    void updateMasterConnection(int channel);
    void getConnectionTypeName(GfString& name);
    void sendConnectionTypeLevel(const GfString& transportName);

    // Keypad completions.
    void callbackDeviceNumber(const char* text);
    void callbackDeviceName(const char* text);
    void callbackRqtName(const char* text);
    // A typed or scanned master address; false (and nothing stored) for a
    // text that is neither an address nor a host name.
    bool storeMasterIp(const char* text);
    void callbackMasterIp(const char* text);
    void callbackMasterSystem(const char* text);
    void callbackMasterPort(const char* text);
    void callbackMasterUser(const char* text);
    void callbackMasterPassword(const char* text);

private:
    // The handlers of the channel table (MasterConnectionInput.cpp).
    struct ChannelHandlers;

    void saveSettings();
    void reportRfbServerState();

    NetworkPageContext& m_page;
    WiredNetworkSetup& m_addressing;
    std::unique_ptr<SetupMasterLink> m_link;
    std::unique_ptr<MasterScan> m_masterScan;
    // What the link last took of the master connection: read at realize,
    // which comes after the link's start; unknown before (then every
    // refresh hands the settings over).
    std::optional<MasterConnection> m_linkMaster;
};
