// The Wi-Fi security popups of the network page: the simple one (open, WEP,
// WPA-PSK) and the enterprise one (the EAP modes), their entries and cycle
// buttons, save and cancel. Without Wi-Fi security settings (a platform
// without Wi-Fi) the channels are ignored.
#include "setup/WirelessNetworkSetup.h"

#include "base/Logger.h"
#include "phal/PHAL.h"
#include "setup/ChannelTable.h"
#include "setup/NetworkPageContext.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SetupMasterLink.h"
#include "setup/SiteSurvey.h"

#include <cstring>
#include <vector>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// What a mode uses of the enterprise popup's buttons: the others are
// disabled and emptied.
struct EnterpriseButtons {
    int mode;
    std::vector<uint32_t> disabled;
};

const EnterpriseButtons c_enterprise[] = {
    { 3, { 634, 713, 714, 715, 729, 734, 735 } },
    { 4, { 694, 713, 714, 715, 729, 734, 735, 1139 } },
    { 5, { 634, 635, 637, 694, 729, 734, 735, 1139 } },
    { 6, { 634, 636, 637, 694, 713, 714, 715, 729, 734, 735, 1139 } },
    { 7, { 636, 637, 694, 713, 714, 715, 1139 } },
};

// The channels of the two popups.
constexpr uint16_t c_simplePopup = 354;
constexpr uint16_t c_enterprisePopup = 355;
constexpr uint16_t c_simpleModeCycle = 356;
constexpr uint16_t c_enterpriseModeCycle = 357;
constexpr uint16_t c_pskEntry = 631;
constexpr uint16_t c_identityEntry = 633;
constexpr uint16_t c_anonymousIdentityEntry = 634;
constexpr uint16_t c_passwordEntry = 635;
constexpr uint16_t c_caCertEntry = 636;
constexpr uint16_t c_innerMethodCycle = 637;
constexpr uint16_t c_wepKeyLengthToggle = 671;
constexpr uint16_t c_wepPassphraseEntry = 672;
constexpr uint16_t c_wepKey1Entry = 674;
constexpr uint16_t c_wepKey4Entry = 677;
constexpr uint16_t c_pskEntryAlternate = 681;
constexpr uint16_t c_peapVersionCycle = 694;
constexpr uint16_t c_clientCertEntry = 713;
constexpr uint16_t c_privateKeyEntry = 714;
constexpr uint16_t c_privateKeyPasswordEntry = 715;
constexpr uint16_t c_pacRenewCycle = 729;
constexpr uint16_t c_pacProvisioningToggle = 734;
constexpr uint16_t c_pacFileEntry = 735;
constexpr uint16_t c_securitySave = 736;
constexpr uint16_t c_securityCancel = 738;
constexpr uint16_t c_keyManagementCycle = 1139;

constexpr uint32_t c_enterpriseButtons[] = { 634, 635, 636, 637, 694, 713, 714, 715, 1139, 729, 734, 735 };
constexpr uint32_t c_wepButtons[] = { 673, 679, 674, 675, 676, 677, 671 };

} // namespace

void WirelessNetworkSetup::showSecretKeyboard(
    const GfString& stored, const char* prompt, void (WirelessNetworkSetup::*completion)(const char*))
{
    m_page.showKeyboard(m_page.setup().getPrivateKeyboardPopupName(),
        stored.empty() ? GfString() : GfString(WirelessSecurity::c_masked), prompt, *this, completion);
}

// The popups' channels; each acts on its press, with the security settings.
struct WirelessNetworkSetup::SecurityHandlers {
    using Row = ChannelRow<void (*)(WirelessNetworkSetup&, WirelessSecurity&, uint16_t channel)>;
    static std::span<const Row> rows();

    static void popup(WirelessNetworkSetup& page, WirelessSecurity&, uint16_t channel)
    {
        page.openSecurityPopup(channel);
    }
    // Secrets are typed on the private keyboard, never shown as typed.
    static void pskEntry(WirelessNetworkSetup& page, WirelessSecurity& security, uint16_t)
    {
        page.showSecretKeyboard(security.getPsk(), "Password/Pass Phrase", &WirelessNetworkSetup::callbackPsk);
    }
    static void identityEntry(WirelessNetworkSetup& page, WirelessSecurity& security, uint16_t)
    {
        page.m_page.showKeyboard(page.m_page.setup().getKeyboardPopupName(), security.getIdentity(),
            "Identity (Username)", page, &WirelessNetworkSetup::callbackIdentity);
    }
    static void anonymousIdentityEntry(WirelessNetworkSetup& page, WirelessSecurity& security, uint16_t)
    {
        page.m_page.showKeyboard(page.m_page.setup().getKeyboardPopupName(), security.getAnonymousIdentity(),
            "Anonymous Identity", page, &WirelessNetworkSetup::callbackAnonymousIdentity);
    }
    static void passwordEntry(WirelessNetworkSetup& page, WirelessSecurity& security, uint16_t)
    {
        page.showSecretKeyboard(security.getPassword(), "Password", &WirelessNetworkSetup::callbackPassword);
    }
    static void caCertEntry(WirelessNetworkSetup& page, WirelessSecurity& security, uint16_t)
    {
        page.m_page.showKeyboard(page.m_page.setup().getKeyboardPopupName(), security.getCaCert(),
            "Certificate Authority(CA) File Location", page, &WirelessNetworkSetup::callbackCaCert);
    }
    static void clientCertEntry(WirelessNetworkSetup& page, WirelessSecurity& security, uint16_t)
    {
        page.m_page.showKeyboard(page.m_page.setup().getKeyboardPopupName(), security.getClientCert(),
            "Client Certificate File Location", page, &WirelessNetworkSetup::callbackClientCert);
    }
    static void privateKeyEntry(WirelessNetworkSetup& page, WirelessSecurity& security, uint16_t)
    {
        page.m_page.showKeyboard(page.m_page.setup().getKeyboardPopupName(), security.getPrivateKey(),
            "Client Private Key File Location", page, &WirelessNetworkSetup::callbackPrivateKey);
    }
    static void privateKeyPasswordEntry(WirelessNetworkSetup& page, WirelessSecurity& security, uint16_t)
    {
        page.showSecretKeyboard(
            security.getPrivateKeyPasswd(), "Private Key Password", &WirelessNetworkSetup::callbackPrivateKeyPasswd);
    }
    static void pacFileEntry(WirelessNetworkSetup& page, WirelessSecurity& security, uint16_t)
    {
        page.m_page.showKeyboard(page.m_page.setup().getKeyboardPopupName(), security.getPacFile(), "PAC File Location",
            page, &WirelessNetworkSetup::callbackPacFile);
    }
    static void wepKeyLength(WirelessNetworkSetup&, WirelessSecurity& security, uint16_t)
    {
        security.setWepKeyLength(security.getWepKeyLength() == 1 ? 0 : 1);
    }
    // The pass phrase never shows: the private keyboard, opened empty.
    static void wepPassphraseEntry(WirelessNetworkSetup& page, WirelessSecurity&, uint16_t)
    {
        page.m_page.showKeyboard(page.m_page.setup().getPrivateKeyboardPopupName(), GfString(), "WEP Passphrase", page,
            &WirelessNetworkSetup::callbackWepPassphrase);
    }
    // The entry's mask follows the key length; the key opens in the pairs
    // the mask asks, and the completion takes the colons out again.
    static void wepKeyEntry(WirelessNetworkSetup& page, WirelessSecurity& security, uint16_t channel)
    {
        static void (WirelessNetworkSetup::*const c_keys[])(const char*)
            = { &WirelessNetworkSetup::callbackWepKey1, &WirelessNetworkSetup::callbackWepKey2,
                  &WirelessNetworkSetup::callbackWepKey3, &WirelessNetworkSetup::callbackWepKey4 };
        static const char* const c_prompts[] = { "WEP Key #1", "WEP Key #2", "WEP Key #3", "WEP Key #4" };
        const int index = channel - c_wepKey1Entry;
        page.m_page.command(makeInputMaskCommand(5)
            + (security.getWepKeyLength() == 1 ? "HH:HH:HH:HH:HH:HH:HH:HH:HH:HH:HH:HH:HH" : "HH:HH:HH:HH:HH"));
        page.m_page.showKeyboard(page.m_page.setup().getKeyboardPopupName(),
            GfString(formatWepKey(security.getWepKey(index).c_str())), c_prompts[index], page, c_keys[index]);
    }
    // PEAP skips method 3 and wraps after 4; TTLS wraps to 4 after 11.
    static void innerMethodCycle(WirelessNetworkSetup&, WirelessSecurity& security, uint16_t)
    {
        int code = security.getInnerAuth() + 1;
        if (security.getMode() == WirelessSecurity::EapPeap) {
            if (code == 3)
                code = 4;
            if (code > 4)
                code = 0;
        } else if (security.getMode() == WirelessSecurity::EapTtls && code > 11) {
            code = 4;
        }
        security.setInnerAuth(code);
    }
    static void peapVersionCycle(WirelessNetworkSetup&, WirelessSecurity& security, uint16_t)
    {
        security.setPeapVersion(security.getPeapVersion() >= 2 ? 0 : security.getPeapVersion() + 1);
    }
    static void pacRenewCycle(WirelessNetworkSetup&, WirelessSecurity& security, uint16_t)
    {
        security.cyclePacRenew();
        security.showPacRenew();
    }
    static void pacProvisioningToggle(WirelessNetworkSetup&, WirelessSecurity& security, uint16_t)
    {
        security.setPacProvisioning(!security.isPacProvisioning());
    }
    // CCKM (2) only on the models that have it.
    static void keyManagementCycle(WirelessNetworkSetup& page, WirelessSecurity& security, uint16_t)
    {
        const int code = security.getKeyMgmt();
        PHAL* phal = page.m_page.platform();
        const bool cckm = phal && std::strncmp(phal->getModelName(), "QRB-9000i", 9) == 0;
        security.setKeyMgmt(code == 0 ? 1 : code == 1 ? (cckm ? 2 : 0) : code == 2 ? 0 : code);
    }
    // The network picked in the survey is the one saved.
    static void save(WirelessNetworkSetup& page, WirelessSecurity& security, uint16_t)
    {
        if (!page.m_selectedSsid.empty()) {
            GfString ssid = page.m_selectedSsid;
            security.setSsid(ssid);
            page.m_selectedSsid.clear();
        }
        security.saveSettings();
        page.m_wirelessDirty = true;
        page.buildWirelessConfig();
        page.m_page.markTransports(SetupMasterLink::c_wirelessTransport);
    }
    static void cancel(WirelessNetworkSetup& page, WirelessSecurity& security, uint16_t)
    {
        security.restoreSettings();
        page.m_selectedSsid.clear();
        page.updateConsolidatedWiFiLinkQualityAndStatus();
        page.buildWirelessConfig();
        page.m_wirelessDirty = false;
    }
};

std::span<const WirelessNetworkSetup::SecurityHandlers::Row> WirelessNetworkSetup::SecurityHandlers::rows()
{
    using H = SecurityHandlers;
    constexpr ChannelOn press = ChannelOn::Press;
    static constexpr Row table[] = {
        // The simple popup.
        channelRow(c_simplePopup, press, &H::popup),
        channelRow(c_simpleModeCycle, press, &H::popup),
        channelRow(c_pskEntry, press, &H::pskEntry),
        channelRow(c_pskEntryAlternate, press, &H::pskEntry),
        channelRow(c_wepKeyLengthToggle, press, &H::wepKeyLength),
        channelRow(c_wepPassphraseEntry, press, &H::wepPassphraseEntry),
        channelRows(c_wepKey1Entry, c_wepKey4Entry, press, &H::wepKeyEntry),
        // The enterprise popup.
        channelRow(c_enterprisePopup, press, &H::popup),
        channelRow(c_enterpriseModeCycle, press, &H::popup),
        channelRow(c_identityEntry, press, &H::identityEntry),
        channelRow(c_anonymousIdentityEntry, press, &H::anonymousIdentityEntry),
        channelRow(c_passwordEntry, press, &H::passwordEntry),
        channelRow(c_caCertEntry, press, &H::caCertEntry),
        channelRow(c_innerMethodCycle, press, &H::innerMethodCycle),
        channelRow(c_peapVersionCycle, press, &H::peapVersionCycle),
        channelRow(c_clientCertEntry, press, &H::clientCertEntry),
        channelRow(c_privateKeyEntry, press, &H::privateKeyEntry),
        channelRow(c_privateKeyPasswordEntry, press, &H::privateKeyPasswordEntry),
        channelRow(c_pacRenewCycle, press, &H::pacRenewCycle),
        channelRow(c_pacProvisioningToggle, press, &H::pacProvisioningToggle),
        channelRow(c_pacFileEntry, press, &H::pacFileEntry),
        channelRow(c_keyManagementCycle, press, &H::keyManagementCycle),
        // Both popups.
        channelRow(c_securitySave, press, &H::save),
        channelRow(c_securityCancel, press, &H::cancel),
    };
    return table;
}

bool WirelessNetworkSetup::checkSecurityInput(uint16_t channel, bool press)
{
    const SecurityHandlers::Row* row = findChannelRow(SecurityHandlers::rows(), channel);
    if (row == nullptr)
        return false;
    WirelessSecurity* security = m_security.get();
    if (security && row->answers(press ? 1 : 0))
        row->handler(*this, *security, channel);
    return true;
}

void WirelessNetworkSetup::openSecurityPopup(uint16_t channel)
{
    WirelessSecurity& security = *m_security;
    const bool simple = channel == c_simplePopup || channel == c_simpleModeCycle;
    int mode;
    if (channel == c_simplePopup || channel == c_enterprisePopup) {
        security.backupSettings();
        mode = simple ? security.getSimpleMode() : security.getEnterpriseMode();
    } else if (simple) {
        mode = security.getSimpleMode() >= 2 ? 0 : security.getSimpleMode() + 1;
    } else {
        mode = security.getEnterpriseMode() >= 7 ? 3 : security.getEnterpriseMode() + 1;
    }
    if (simple)
        security.setSimpleMode(mode);
    else
        security.setEnterpriseMode(mode);
    log()->Print("Current Security Mode: %d", mode);

    GfString ssid = m_selectedSsid.empty() ? security.getSsid() : m_selectedSsid;
    if (simple)
        security.showSsidSimple(ssid);
    else
        security.showSsidEnterprise(ssid);
    if (simple)
        log()->Print(m_selectedSsid.empty() ? "getSSID: %s" : "selectedSiteSurveySSID: %s", ssid.c_str());
    if (m_selectedSsid.empty())
        security.setSsid(ssid);

    if (simple) {
        if (mode == WirelessSecurity::StaticWep)
            showWepSettings();
        else
            hideWepSettings(mode == WirelessSecurity::WpaPsk);
    } else {
        showEnterpriseMode(mode);
    }
    security.showMode();
    if (channel == c_simplePopup || channel == c_enterprisePopup)
        m_page.host().attachPopup(simple ? "__wirelessSecuritySimple" : "__wirelessSecurityEnterprise", "");
}

void WirelessNetworkSetup::useSelectedNetwork()
{
    WirelessSecurity* security = m_security.get();
    const _ScanElement chosen = m_siteSurvey->getSelectedAP();
    if (!security || !chosen.selected || chosen.ssid.empty())
        return;
    m_selectedSsid = chosen.ssid;
    log()->Print("selectedSiteSurveySSID: %s", m_selectedSsid.c_str());
    if (chosen.security == SecurityWpa2 || chosen.security == SecurityWpa) {
        openSecurityPopup(c_enterprisePopup);
        return;
    }
    const int mode = chosen.security == SecurityWep ? WirelessSecurity::StaticWep
        : chosen.security == SecurityWpaPsk         ? WirelessSecurity::WpaPsk
                                                    : WirelessSecurity::Open;
    openSecurityPopup(c_simplePopup);
    // The popup's own mode step, so the backup taken on opening still holds
    // what cancel restores.
    for (int step = 0; step < 2 && security->getSimpleMode() != mode; ++step)
        openSecurityPopup(c_simpleModeCycle);
}

// WEP shows the transmit key with its length and the authentication; the
// pass phrase field is not used.
void WirelessNetworkSetup::showWepSettings()
{
    WirelessSecurity& security = *m_security;
    security.setWepKeyIndex(security.getWepKeyIndex());
    const std::string key = security.getWepKey(security.getWepKeyIndex()).c_str();
    security.setWepKeyLength(key.size() == 10 ? 0 : 1);
    m_page.setControlText(678, formatWepKey(key).c_str());
    security.setAuthAlg(security.getAuthAlg());
    for (uint32_t address : c_wepButtons)
        m_page.enableControl(address);
    setWepEnabled(true);
    m_page.disableControl(631);
    m_page.setControlText(631, "");
    m_page.setControlText(682, "");
}

// Open and WPA-PSK: the WEP buttons go blank, so no key of the WEP mode stays
// on the popup; only WPA-PSK uses the pass phrase.
void WirelessNetworkSetup::hideWepSettings(bool psk)
{
    WirelessSecurity& security = *m_security;
    for (uint32_t address : c_wepButtons)
        m_page.disableControl(address);
    for (uint32_t address : { 673u, 678u, 679u, 671u })
        m_page.setControlText(address, "");
    setWepEnabled(false);
    if (psk) {
        m_page.enableControl(631);
        security.setPsk(security.getPsk());
    } else {
        m_page.disableControl(631);
        m_page.setControlText(631, "");
        m_page.setControlText(682, "");
    }
}

void WirelessNetworkSetup::showEnterpriseMode(int mode)
{
    WirelessSecurity& security = *m_security;
    for (uint32_t address : c_enterpriseButtons)
        m_page.enableControl(address);
    for (const EnterpriseButtons& row : c_enterprise) {
        if (row.mode != mode)
            continue;
        for (uint32_t address : row.disabled) {
            m_page.disableControl(address);
            m_page.setControlText(address, "");
        }
        // Redraw what the mode uses.
        security.setIdentity(security.getIdentity());
        if (mode == 4 || mode == 7)
            security.setAnonymousIdentity(security.getAnonymousIdentity());
        if (mode != 5)
            security.setPassword(security.getPassword());
        if (mode >= 3 && mode <= 5)
            security.setCaCert(security.getCaCert());
        if (mode == 3)
            security.setPeapVersion(security.getPeapVersion());
        if (mode == 3 || mode == 4)
            security.setInnerAuth(security.getInnerAuth());
        security.setKeyMgmt(security.getKeyMgmt());
        if (mode == 5) {
            security.setClientCert(security.getClientCert());
            security.setPrivateKey(security.getPrivateKey());
            security.setPrivateKeyPasswd(security.getPrivateKeyPasswd());
        }
        if (mode == 7) {
            security.setPacProvisioning(security.isPacProvisioning());
            security.showPacRenew();
        }
        return;
    }
    log()->Log(LogCat::Network, LogLevel::Error, "ERROR: Incorrect Enterprise Security, sec: %d", mode);
}

namespace {

bool isMask(const char* text)
{
    return text && std::strcmp(text, WirelessSecurity::c_masked) == 0;
}

} // namespace

void WirelessNetworkSetup::securityEntry(
    const char* text, bool secret, void (WirelessSecurity::*store)(const GfString&))
{
    // No text: the entry was left. The mask: the secret stays as it is.
    if (m_security && text && !(secret && isMask(text)))
        (m_security.get()->*store)(text);
}

void WirelessNetworkSetup::callbackPsk(const char* text)
{
    securityEntry(text, true, &WirelessSecurity::setPsk);
}

void WirelessNetworkSetup::callbackIdentity(const char* text)
{
    securityEntry(text, false, &WirelessSecurity::setIdentity);
}

void WirelessNetworkSetup::callbackAnonymousIdentity(const char* text)
{
    securityEntry(text, false, &WirelessSecurity::setAnonymousIdentity);
}

void WirelessNetworkSetup::callbackPassword(const char* text)
{
    securityEntry(text, true, &WirelessSecurity::setPassword);
}

void WirelessNetworkSetup::callbackCaCert(const char* text)
{
    securityEntry(text, false, &WirelessSecurity::setCaCert);
}

void WirelessNetworkSetup::callbackClientCert(const char* text)
{
    securityEntry(text, false, &WirelessSecurity::setClientCert);
}

void WirelessNetworkSetup::callbackPrivateKey(const char* text)
{
    securityEntry(text, false, &WirelessSecurity::setPrivateKey);
}

void WirelessNetworkSetup::callbackPrivateKeyPasswd(const char* text)
{
    securityEntry(text, true, &WirelessSecurity::setPrivateKeyPasswd);
}

void WirelessNetworkSetup::callbackPacFile(const char* text)
{
    securityEntry(text, false, &WirelessSecurity::setPacFile);
}

void WirelessNetworkSetup::callbackWepKey1(const char* text)
{
    setWiFiWEP(0, text);
    m_page.updateScreen(674);
}

void WirelessNetworkSetup::callbackWepKey2(const char* text)
{
    setWiFiWEP(1, text);
    m_page.updateScreen(675);
}

void WirelessNetworkSetup::callbackWepKey3(const char* text)
{
    setWiFiWEP(2, text);
    m_page.updateScreen(676);
}

void WirelessNetworkSetup::callbackWepKey4(const char* text)
{
    setWiFiWEP(3, text);
    m_page.updateScreen(677);
}
