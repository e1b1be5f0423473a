#include "setup/WirelessSecurity.h"

#include "base/Logger.h"
#include "kv/kvSysRoot.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace {

Logger* log()
{
    return Logger::Instance();
}

constexpr const char* c_shownMode[]
    = { "Open", "WEP", "WPA-PSK", "EAP-PEAP", "EAP-TTLS", "EAP-TLS", "EAP-LEAP", "EAP-FAST" };
constexpr const char* c_fileMode[]
    = { "Open", "StaticWEP", "WPA-PSK", "EAP-PEAP", "EAP-TTLS", "EAP-TLS", "EAP-LEAP", "EAP-FAST" };
constexpr const char* c_innerAuth[] = { "GTC", "OTP", "MD5", "TLS", "MSCHAPv2", "MSCHAP", "PAP", "CHAP", "EAP-MSCHAPv2",
    "EAP-GTC", "EAP-OTP", "EAP-MD5", "EAP-TLS" };
constexpr const char* c_keyMgmt[] = { "WPA-EAP", "8021X", "CCKM" };
constexpr const char* c_peapVersion[] = { "PEAPv0", "PEAPv1", "PEAPv1 w/ peaplabel=1" };
constexpr const char* c_pacRenew[] = { "NEVER", "1 Day", "3 Days", "7 Days", "14 Days", "30 Days" };

} // namespace

WirelessSecurity::WirelessSecurity(SetupHost* host, LocalInfo& settings)
    : m_host(host)
    , m_localInfo(&settings)
{
    for (int mode = Open; mode <= EapFast; ++mode)
        m_ssid[mode] = WirelessField { GfString(), 660 + 10 * mode };
    m_innerAuth[EapPeap] = 4;
    m_innerAuth[EapTtls] = 4;
    m_keyMgmt[EapPeap] = 0;
}

const char* WirelessSecurity::modeFileName(int mode)
{
    return mode >= Open && mode <= EapFast ? c_fileMode[mode] : "";
}

const char* WirelessSecurity::innerAuthName(int code)
{
    return code >= 0 && code <= 12 ? c_innerAuth[code] : "";
}

bool WirelessSecurity::isBaseName(const GfString& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

GfString WirelessSecurity::checkedName(const GfString& name, const char* what)
{
    if (name.empty() || isBaseName(name))
        return name;
    log()->Log(LogCat::Network, LogLevel::Warn, "WirelessSecurity: refused %s file name: not a plain file name", what);
    return GfString();
}

void WirelessSecurity::setText(uint32_t address, const GfString& text)
{
    if (m_host)
        m_host->command(makeTextCommand(address, 0) + setupCommandText(text));
}

void WirelessSecurity::enable(uint32_t address, bool on)
{
    if (m_host)
        m_host->command(makeEnableCommand(address, on));
}

void WirelessSecurity::setMasked(uint32_t address, const GfString& value)
{
    setText(address, value.empty() ? "" : c_masked);
}

void WirelessSecurity::setMode(int mode)
{
    m_prevMode = m_mode;
    m_mode = mode;
}

void WirelessSecurity::setSimpleMode(int mode)
{
    setMode(mode);
    m_simpleMode = mode;
    setText(356, mode >= Open && mode <= WpaPsk ? c_shownMode[mode] : "");
}

void WirelessSecurity::setEnterpriseMode(int mode)
{
    setMode(mode);
    m_enterpriseMode = mode;
    if (mode >= EapPeap && mode <= EapFast) {
        setText(357, c_shownMode[mode]);
        return;
    }
    log()->Log(LogCat::Network, LogLevel::Error, "Unkown Security Type: %d", mode);
    setText(357, "");
}

void WirelessSecurity::showMode()
{
    const bool known = m_mode >= Open && m_mode <= EapFast;
    setText(638, known ? c_shownMode[m_mode] : "");
    setText(639, known ? (m_mode <= WpaPsk ? "Simple" : "Enterprise") : "");
}

void WirelessSecurity::setSsid(GfString& ssid)
{
    if (ssid.size() > c_ssidLength)
        ssid.resize(c_ssidLength);
    WirelessField& entry = field(m_ssid);
    entry.text = ssid;
    if (entry.address != 0)
        setText(static_cast<uint32_t>(entry.address), ssid);
}

void WirelessSecurity::showSsidSimple(GfString& ssid)
{
    if (ssid.size() > c_ssidLength)
        ssid.resize(c_ssidLength);
    setText(630, ssid);
}

void WirelessSecurity::showSsidEnterprise(GfString& ssid)
{
    if (ssid.size() > c_ssidLength)
        ssid.resize(c_ssidLength);
    setText(632, ssid);
}

void WirelessSecurity::setIdentity(const GfString& text)
{
    field(m_identity).text = text;
    setText(633, text);
}

void WirelessSecurity::setAnonymousIdentity(const GfString& text)
{
    field(m_anonymousIdentity).text = text;
    setText(634, text);
}

void WirelessSecurity::setPassword(const GfString& text)
{
    field(m_password).text = text;
    setMasked(635, text);
}

void WirelessSecurity::setCaCert(const GfString& name)
{
    field(m_caCert).text = checkedName(name, "CA certificate");
    setText(636, field(m_caCert).text);
}

void WirelessSecurity::setInnerAuth(int code)
{
    m_innerAuth[m_mode] = code;
    setText(637, innerAuthName(code));
}

void WirelessSecurity::setKeyMgmt(int code)
{
    m_keyMgmt[m_mode] = code;
    if (code >= 0 && code <= 2)
        setText(1139, c_keyMgmt[code]);
}

void WirelessSecurity::setPsk(const GfString& psk)
{
    bool printable = true;
    for (char c : psk)
        printable = printable && c >= 0x20 && c <= 0x7e;
    if (printable && psk.size() >= 8 && psk.size() <= 63) {
        m_psk = psk;
        setText(631, c_masked);
        setText(682, "");
        return;
    }
    m_psk = c_fillerPsk;
    setText(682, "Error: Password must be between 8 and 63 characters in length.");
    setText(631, "");
}

void WirelessSecurity::setWepKey(int index, const GfString& key)
{
    // The file carries the key unquoted: hexadecimal digits only (the colons
    // of the shown form dropped).
    GfString digits;
    for (char c : key) {
        if (c == ':')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            log()->Log(LogCat::Network, LogLevel::Warn, "WirelessSecurity::setWepKey refused key %d: not hexadecimal",
                keyIndex(index) + 1);
            return;
        }
        digits += c;
    }
    m_wepKey[keyIndex(index)] = digits;
}

void WirelessSecurity::setWepKeyIndex(int index)
{
    m_wepKeyIndex = index;
    setText(673, index >= 1 && index <= 3 ? std::to_string(index + 1).c_str() : "1");
}

void WirelessSecurity::setWepKeyLength(int code)
{
    m_wepKeyLength = code;
    setText(671, code == 1 ? "128" : "64");
}

void WirelessSecurity::setAuthAlg(int code)
{
    m_authAlg = code;
    PHAL* phal = PHALKeeper::getInstance()->phal();
    if (code == 1 && !(phal && phal->supportsSharedWEP())) {
        log()->Log(LogCat::Network, LogLevel::Warn,
            "WirelessSecurity::setAuthAlg Forcing to WEP Open (WEP Shared configured, but not supported)");
        m_authAlg = 0;
    }
    if (m_authAlg == 0 || m_authAlg == 1)
        setText(679, m_authAlg == 0 ? "Open" : "Shared");
}

void WirelessSecurity::setPeapVersion(int code)
{
    m_peapVersion = code;
    if (code >= 0 && code <= 2)
        setText(694, c_peapVersion[code]);
}

void WirelessSecurity::setPacFile(const GfString& name)
{
    m_pacFile = checkedName(name, "PAC");
    setText(735, m_pacFile);
}

void WirelessSecurity::setClientCert(const GfString& name)
{
    m_clientCert = checkedName(name, "client certificate");
    setText(713, m_clientCert);
}

void WirelessSecurity::setPrivateKey(const GfString& name)
{
    m_privateKey = checkedName(name, "private key");
    setText(714, m_privateKey);
}

void WirelessSecurity::setPrivateKeyPasswd(const GfString& text)
{
    m_privateKeyPasswd = text;
    setMasked(715, text);
}

void WirelessSecurity::setPacProvisioning(bool on)
{
    const bool before = m_pacProvisioning;
    m_pacProvisioning = on;
    if (!on) {
        setText(734, "Disabled");
        enable(735, true);
        setText(735, m_pacFile);
        enable(729, false);
        return;
    }
    m_pacFile = c_defaultPacFile;
    setText(734, "Enabled");
    enable(735, false);
    setText(735, m_pacFile);
    enable(729, true);
    // A new PAC is provisioned once the old one is gone.
    if (!before)
        std::remove(kvSysPath((std::string(c_certDirectory) + c_defaultPacFile).c_str()).c_str());
}

void WirelessSecurity::cyclePacRenew()
{
    m_pacRenewIndex = m_pacRenewIndex >= 5 ? 0 : static_cast<uint16_t>(m_pacRenewIndex + 1);
}

void WirelessSecurity::showPacRenew()
{
    setText(729, m_pacRenewIndex <= 5 ? c_pacRenew[m_pacRenewIndex] : "");
}

WirelessSecurity::Saved WirelessSecurity::snapshot() const
{
    Saved saved;
    saved.mode = m_mode;
    saved.simpleMode = m_simpleMode;
    saved.enterpriseMode = m_enterpriseMode;
    saved.ssid = m_ssid;
    saved.identity = m_identity;
    saved.anonymousIdentity = m_anonymousIdentity;
    saved.password = m_password;
    saved.caCert = m_caCert;
    saved.psk = m_psk;
    for (int i = 0; i < 4; ++i)
        saved.wepKey[i] = m_wepKey[i];
    saved.wepKeyIndex = m_wepKeyIndex;
    saved.wepKeyLength = m_wepKeyLength;
    saved.authAlg = m_authAlg;
    saved.peapVersion = m_peapVersion;
    saved.innerAuth = m_innerAuth;
    saved.keyMgmt = m_keyMgmt;
    saved.pacFile = m_pacFile;
    saved.pacProvisioning = m_pacProvisioning;
    saved.pacRenewIndex = m_pacRenewIndex;
    saved.clientCert = m_clientCert;
    saved.privateKey = m_privateKey;
    saved.privateKeyPasswd = m_privateKeyPasswd;
    return saved;
}

void WirelessSecurity::apply(const Saved& saved)
{
    m_mode = saved.mode;
    m_simpleMode = saved.simpleMode;
    m_enterpriseMode = saved.enterpriseMode;
    m_ssid = saved.ssid;
    m_identity = saved.identity;
    m_anonymousIdentity = saved.anonymousIdentity;
    m_password = saved.password;
    m_caCert = saved.caCert;
    m_psk = saved.psk;
    for (int i = 0; i < 4; ++i)
        m_wepKey[i] = saved.wepKey[i];
    m_wepKeyIndex = saved.wepKeyIndex;
    m_wepKeyLength = saved.wepKeyLength;
    m_authAlg = saved.authAlg;
    m_peapVersion = saved.peapVersion;
    m_innerAuth = saved.innerAuth;
    m_keyMgmt = saved.keyMgmt;
    m_pacFile = saved.pacFile;
    m_pacProvisioning = saved.pacProvisioning;
    m_pacRenewIndex = saved.pacRenewIndex;
    m_clientCert = saved.clientCert;
    m_privateKey = saved.privateKey;
    m_privateKeyPasswd = saved.privateKeyPasswd;
}

bool WirelessSecurity::backupSettings()
{
    m_saved = snapshot();
    return true;
}

bool WirelessSecurity::restoreSettings()
{
    apply(m_saved);
    return true;
}
