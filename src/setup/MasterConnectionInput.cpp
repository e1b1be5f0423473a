// The master connection and device pages' input, and the network page's list
// of the masters found on the network.
#include "base/Base64.h"
#include "settings/LocalInfo.h"
#include "setup/ChannelTable.h"
#include "setup/MasterConnectionSetup.h"
#include "setup/NetworkPageContext.h"
#include "setup/Setup.h"
#include "setup/SetupHost.h"
#include "vorp/MasterScan.h"

#include <string>

namespace {

constexpr uint16_t c_deviceNumberEntry = 41;
constexpr uint16_t c_connectionTypeCycle = 42;
constexpr uint16_t c_masterModeCycle = 141;
constexpr uint16_t c_masterIpEntry = 142;
constexpr uint16_t c_masterSystemEntry = 143;
constexpr uint16_t c_masterPortEntry = 144;
constexpr uint16_t c_masterUserEntry = 145;
constexpr uint16_t c_masterPasswordEntry = 146;
constexpr uint16_t c_deviceNameEntry = 147;
constexpr uint16_t c_rqtNameEntry = 199;
constexpr uint16_t c_secondaryIdPage = 290;

constexpr uint16_t c_openList = 1290;
constexpr uint16_t c_urlMode = 2;

GfString decimal(unsigned long value)
{
    return GfString(std::to_string(value).c_str());
}

} // namespace

// The table's handlers. The keyboard names and the settings are taken once
// for every event that reaches the table.
struct MasterConnectionSetup::ChannelHandlers {
    struct Input {
        GfString keyboard;
        GfString keypad;
        LocalRecord record;
    };
    using Row = ChannelRow<void (*)(MasterConnectionSetup&, const Input&)>;
    static std::span<const Row> rows();

    static void masterIpEntry(MasterConnectionSetup& page, const Input& in)
    {
        page.m_page.showKeyboard(
            in.keyboard, in.record.masterIp, "Master IP", page, &MasterConnectionSetup::callbackMasterIp);
    }
    static void connectionTypeCycle(MasterConnectionSetup& page, const Input&)
    {
        page.m_page.localInfo().nextValidDeviceTrelnet();
        page.m_page.updateScreen(c_connectionTypeCycle);
    }
    static void masterModeCycle(MasterConnectionSetup& page, const Input&)
    {
        page.m_page.localInfo().cycleMasterMode();
        page.m_page.updateScreen(c_masterModeCycle);
    }
    static void secondaryIdPage(MasterConnectionSetup& page, const Input&)
    {
        page.m_page.host().flipToPage("__protectedSecondaryID");
    }
    static void deviceNumberEntry(MasterConnectionSetup& page, const Input& in)
    {
        page.m_page.showKeyboard(in.keypad, decimal(in.record.deviceNumber), "Device Number", page,
            &MasterConnectionSetup::callbackDeviceNumber);
    }
    static void masterSystemEntry(MasterConnectionSetup& page, const Input& in)
    {
        page.m_page.showKeyboard(in.keypad, decimal(in.record.masterSystem), "Master System Number", page,
            &MasterConnectionSetup::callbackMasterSystem);
    }
    static void masterPortEntry(MasterConnectionSetup& page, const Input& in)
    {
        page.m_page.showKeyboard(in.keypad, decimal(in.record.masterPort), "Master Port Number", page,
            &MasterConnectionSetup::callbackMasterPort);
    }
    static void masterUserEntry(MasterConnectionSetup& page, const Input& in)
    {
        page.m_page.showKeyboard(in.keyboard,
            in.record.masterUser.empty() ? GfString() : base64Decode(in.record.masterUser), "Master User", page,
            &MasterConnectionSetup::callbackMasterUser);
    }
    // The password is never shown: the private keyboard, opened empty.
    static void masterPasswordEntry(MasterConnectionSetup& page, const Input&)
    {
        page.m_page.showKeyboard(page.m_page.setup().getPrivateKeyboardPopupName(), GfString(), "Master Password", page,
            &MasterConnectionSetup::callbackMasterPassword);
    }
    static void deviceNameEntry(MasterConnectionSetup& page, const Input& in)
    {
        page.m_page.showKeyboard(in.keyboard, page.m_page.localInfo().getDeviceUnifiedName(), "Device Name", page,
            &MasterConnectionSetup::callbackDeviceName);
    }
    static void rqtNameEntry(MasterConnectionSetup& page, const Input& in)
    {
        page.m_page.showKeyboard(
            in.keyboard, in.record.rqtDeviceName, "RQT Name", page, &MasterConnectionSetup::callbackRqtName);
    }
};

std::span<const MasterConnectionSetup::ChannelHandlers::Row> MasterConnectionSetup::ChannelHandlers::rows()
{
    using H = ChannelHandlers;
    constexpr ChannelOn press = ChannelOn::Press;
    constexpr ChannelOn release = ChannelOn::Release;
    // The numbers and names open on the release.
    static constexpr Row table[] = {
        channelRow(c_deviceNumberEntry, release, &H::deviceNumberEntry),
        channelRow(c_connectionTypeCycle, press, &H::connectionTypeCycle),
        channelRow(c_masterModeCycle, press, &H::masterModeCycle),
        channelRow(c_masterIpEntry, press, &H::masterIpEntry),
        channelRow(c_masterSystemEntry, release, &H::masterSystemEntry),
        channelRow(c_masterPortEntry, release, &H::masterPortEntry),
        channelRow(c_masterUserEntry, release, &H::masterUserEntry),
        channelRow(c_masterPasswordEntry, release, &H::masterPasswordEntry),
        channelRow(c_deviceNameEntry, release, &H::deviceNameEntry),
        channelRow(c_rqtNameEntry, release, &H::rqtNameEntry),
        channelRow(c_secondaryIdPage, press, &H::secondaryIdPage),
    };
    return table;
}

bool MasterConnectionSetup::checkChannelInput(uint16_t channel, int state)
{
    const ChannelHandlers::Row* row = findChannelRow(ChannelHandlers::rows(), channel);
    if (row == nullptr)
        return false;
    if (row->answers(state)) {
        Setup& setup = m_page.setup();
        row->handler(*this,
            ChannelHandlers::Input {
                setup.getKeyboardPopupName(), setup.getKeypadPopupName(), m_page.localInfo().snapshot() });
    }
    return true;
}

void MasterConnectionSetup::closeMasterScan()
{
    m_masterScan.reset();
}

bool MasterConnectionSetup::checkMasterScanInput(uint16_t channel, bool press)
{
    if (channel == c_openList) {
        if (press) {
            // One scan at a time: the old list stops its scanner first.
            m_masterScan.reset();
            m_masterScan = m_link->openMasterScan(&m_page.setup());
        }
        return true;
    }
    if (channel < MasterScan::c_firstAddress || channel > MasterScan::c_lastAddress)
        return false;
    if (!press || !m_masterScan)
        return true;
    m_page.host().flipToPage(GfString());
    // The announced name comes from the network: it is checked as a typed
    // one is, and a refused one changes nothing.
    if (m_masterScan->hasMasterAt(channel) && storeMasterIp(m_masterScan->getScanElement(channel).host.c_str())) {
        const MsScanElementTypeStruct master = m_masterScan->getScanElement(channel);
        m_page.localInfo().setMasterSystem(static_cast<uint16_t>(master.systemNumber & 0xFFFF));
        m_page.updateScreen(143);
        m_page.localInfo().setMasterMode(c_urlMode);
        m_page.updateScreen(141);
        refreshMasterTransports();
        updateMasterCredentials();
    }
    m_masterScan.reset();
    return true;
}
