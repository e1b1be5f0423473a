// The Wi-Fi security popups of the network page: the simple one (open, WEP,
// WPA-PSK) and the enterprise one (the EAP modes), their entries and cycle
// buttons, save and cancel. Without Wi-Fi security settings (a platform
// without Wi-Fi) the channels are ignored.
#include "setup/SetupNetwork.h"

#include "base/Logger.h"
#include "phal/PHAL.h"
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

constexpr uint32_t c_enterpriseButtons[] = { 634, 635, 636, 637, 694, 713, 714, 715, 1139, 729, 734, 735 };
constexpr uint32_t c_wepButtons[] = { 673, 679, 674, 675, 676, 677, 671 };

} // namespace

void SetupNetwork::showSecretKeyboard(
    const GfString& stored, const char* prompt, void (SetupNetwork::*completion)(const char*))
{
    showKeyboard(m_setup.getPrivateKeyboardPopupName(),
        stored.empty() ? GfString() : GfString(WirelessSecurity::c_masked), prompt, completion);
}

bool SetupNetwork::checkSecurityInput(uint16_t channel, bool press)
{
    switch (channel) {
    case 354:
    case 355:
    case 356:
    case 357:
    case 631:
    case 681:
    case 633:
    case 634:
    case 635:
    case 636:
    case 637:
    case 694:
    case 713:
    case 714:
    case 715:
    case 729:
    case 734:
    case 735:
    case 736:
    case 738:
    case 1139:
    case 671:
    case 672:
    case 674:
    case 675:
    case 676:
    case 677:
        break;
    default:
        return false;
    }
    WirelessSecurity* security = m_wirelessSecurity.get();
    if (!security || !press)
        return true;
    const GfString keyboard = m_setup.getKeyboardPopupName();
    switch (channel) {
    case 354:
    case 355:
    case 356:
    case 357:
        openSecurityPopup(channel);
        break;
    case 631:
    case 681:
        // Secrets are typed on the private keyboard, never shown as typed.
        showSecretKeyboard(security->getPsk(), "Password/Pass Phrase", &SetupNetwork::callbackPsk);
        break;
    case 633:
        showKeyboard(keyboard, security->getIdentity(), "Identity (Username)", &SetupNetwork::callbackIdentity);
        break;
    case 634:
        showKeyboard(
            keyboard, security->getAnonymousIdentity(), "Anonymous Identity", &SetupNetwork::callbackAnonymousIdentity);
        break;
    case 635:
        showSecretKeyboard(security->getPassword(), "Password", &SetupNetwork::callbackPassword);
        break;
    case 636:
        showKeyboard(
            keyboard, security->getCaCert(), "Certificate Authority(CA) File Location", &SetupNetwork::callbackCaCert);
        break;
    case 713:
        showKeyboard(
            keyboard, security->getClientCert(), "Client Certificate File Location", &SetupNetwork::callbackClientCert);
        break;
    case 714:
        showKeyboard(
            keyboard, security->getPrivateKey(), "Client Private Key File Location", &SetupNetwork::callbackPrivateKey);
        break;
    case 715:
        showSecretKeyboard(
            security->getPrivateKeyPasswd(), "Private Key Password", &SetupNetwork::callbackPrivateKeyPasswd);
        break;
    case 735:
        showKeyboard(keyboard, security->getPacFile(), "PAC File Location", &SetupNetwork::callbackPacFile);
        break;
    case 671:
        security->setWepKeyLength(security->getWepKeyLength() == 1 ? 0 : 1);
        break;
    case 672:
        // The pass phrase never shows: the private keyboard, opened empty.
        showKeyboard(
            m_setup.getPrivateKeyboardPopupName(), GfString(), "WEP Passphrase", &SetupNetwork::callbackWepPassphrase);
        break;
    case 674:
    case 675:
    case 676:
    case 677: {
        static void (SetupNetwork::*const c_keys[])(const char*) = { &SetupNetwork::callbackWepKey1,
            &SetupNetwork::callbackWepKey2, &SetupNetwork::callbackWepKey3, &SetupNetwork::callbackWepKey4 };
        const int index = channel - 674;
        command(makeInputMaskCommand(5)
            + (security->getWepKeyLength() == 1 ? "HH:HH:HH:HH:HH:HH:HH:HH:HH:HH:HH:HH:HH" : "HH:HH:HH:HH:HH"));
        static const char* const c_prompts[] = { "WEP Key #1", "WEP Key #2", "WEP Key #3", "WEP Key #4" };
        showKeyboard(keyboard, security->getWepKey(index), c_prompts[index], c_keys[index]);
        break;
    }
    case 637: {
        int code = security->getInnerAuth() + 1;
        if (security->getMode() == WirelessSecurity::EapPeap) {
            if (code == 3)
                code = 4;
            if (code > 4)
                code = 0;
        } else if (security->getMode() == WirelessSecurity::EapTtls && code > 11) {
            code = 4;
        }
        security->setInnerAuth(code);
        break;
    }
    case 694:
        security->setPeapVersion(security->getPeapVersion() >= 2 ? 0 : security->getPeapVersion() + 1);
        break;
    case 729:
        security->cyclePacRenew();
        security->showPacRenew();
        break;
    case 734:
        security->setPacProvisioning(!security->isPacProvisioning());
        break;
    case 1139: {
        const int code = security->getKeyMgmt();
        PHAL* phal = platform();
        const bool cckm = phal && std::strncmp(phal->getModelName(), "QRB-9000i", 9) == 0;
        security->setKeyMgmt(code == 0 ? 1 : code == 1 ? (cckm ? 2 : 0) : code == 2 ? 0 : code);
        break;
    }
    case 736: {
        if (!m_selectedSsid.empty()) {
            GfString ssid = m_selectedSsid;
            security->setSsid(ssid);
            m_selectedSsid.clear();
        }
        security->saveSettings();
        m_wirelessDirty = true;
        buildWirelessConfig();
        m_transportRestartMask |= SetupMasterLink::c_wirelessTransport;
        break;
    }
    case 738:
        security->restoreSettings();
        m_selectedSsid.clear();
        updateConsolidatedWiFiLinkQualityAndStatus();
        buildWirelessConfig();
        m_wirelessDirty = false;
        break;
    default:
        break;
    }
    return true;
}

void SetupNetwork::openSecurityPopup(uint16_t channel)
{
    WirelessSecurity& security = *m_wirelessSecurity;
    const bool simple = channel == 354 || channel == 356;
    int mode;
    if (channel == 354 || channel == 355) {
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
    if (m_selectedSsid.empty())
        security.setSsid(ssid);

    if (simple) {
        const bool wep = mode == WirelessSecurity::StaticWep;
        for (uint32_t address : c_wepButtons)
            command(makeEnableCommand(address, wep));
        if (mode == WirelessSecurity::WpaPsk) {
            enableControl(631);
            security.setPsk(security.getPsk());
        } else {
            disableControl(631);
            setControlText(631, "");
            setControlText(682, "");
        }
        if (wep) {
            security.setWepKeyIndex(security.getWepKeyIndex());
            security.setAuthAlg(security.getAuthAlg());
        }
    } else {
        showEnterpriseMode(mode);
    }
    security.showMode();
    if (channel == 354 || channel == 355)
        m_host.attachPopup(simple ? "__wirelessSecuritySimple" : "__wirelessSecurityEnterprise", "");
}

void SetupNetwork::useSelectedNetwork()
{
    WirelessSecurity* security = m_wirelessSecurity.get();
    const _ScanElement chosen = m_siteSurvey->getSelectedAP();
    if (!security || !chosen.selected || chosen.ssid.empty())
        return;
    m_selectedSsid = chosen.ssid;
    log()->Print("selectedSiteSurveySSID: %s", m_selectedSsid.c_str());
    if (chosen.security == SecurityWpa2 || chosen.security == SecurityWpa) {
        openSecurityPopup(355);
        return;
    }
    const int mode = chosen.security == SecurityWep ? WirelessSecurity::StaticWep
        : chosen.security == SecurityWpaPsk         ? WirelessSecurity::WpaPsk
                                                    : WirelessSecurity::Open;
    openSecurityPopup(354);
    // The popup's own mode step, so the backup taken on opening still holds
    // what cancel restores.
    for (int step = 0; step < 2 && security->getSimpleMode() != mode; ++step)
        openSecurityPopup(356);
}

void SetupNetwork::showEnterpriseMode(int mode)
{
    WirelessSecurity& security = *m_wirelessSecurity;
    for (uint32_t address : c_enterpriseButtons)
        enableControl(address);
    for (const EnterpriseButtons& row : c_enterprise) {
        if (row.mode != mode)
            continue;
        for (uint32_t address : row.disabled) {
            disableControl(address);
            setControlText(address, "");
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

void SetupNetwork::securityEntry(const char* text, bool secret, void (WirelessSecurity::*store)(const GfString&))
{
    // No text: the entry was left. The mask: the secret stays as it is.
    if (m_wirelessSecurity && text && !(secret && isMask(text)))
        (m_wirelessSecurity.get()->*store)(text);
}

void SetupNetwork::callbackPsk(const char* text)
{
    securityEntry(text, true, &WirelessSecurity::setPsk);
}

void SetupNetwork::callbackIdentity(const char* text)
{
    securityEntry(text, false, &WirelessSecurity::setIdentity);
}

void SetupNetwork::callbackAnonymousIdentity(const char* text)
{
    securityEntry(text, false, &WirelessSecurity::setAnonymousIdentity);
}

void SetupNetwork::callbackPassword(const char* text)
{
    securityEntry(text, true, &WirelessSecurity::setPassword);
}

void SetupNetwork::callbackCaCert(const char* text)
{
    securityEntry(text, false, &WirelessSecurity::setCaCert);
}

void SetupNetwork::callbackClientCert(const char* text)
{
    securityEntry(text, false, &WirelessSecurity::setClientCert);
}

void SetupNetwork::callbackPrivateKey(const char* text)
{
    securityEntry(text, false, &WirelessSecurity::setPrivateKey);
}

void SetupNetwork::callbackPrivateKeyPasswd(const char* text)
{
    securityEntry(text, true, &WirelessSecurity::setPrivateKeyPasswd);
}

void SetupNetwork::callbackPacFile(const char* text)
{
    securityEntry(text, false, &WirelessSecurity::setPacFile);
}

void SetupNetwork::callbackWepKey1(const char* text)
{
    setWiFiWEP(0, text);
    updateScreen(674);
}

void SetupNetwork::callbackWepKey2(const char* text)
{
    setWiFiWEP(1, text);
    updateScreen(675);
}

void SetupNetwork::callbackWepKey3(const char* text)
{
    setWiFiWEP(2, text);
    updateScreen(676);
}

void SetupNetwork::callbackWepKey4(const char* text)
{
    setWiFiWEP(3, text);
    updateScreen(677);
}
