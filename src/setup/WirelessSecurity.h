// The panel's Wi-Fi security settings for the eight security modes (open,
// WEP, WPA-PSK and the five EAP modes), shown on the network page's two
// security popups, and their one store: the supplicant's configuration file
// "/opt/tools/.wpa_conf/wpa_supplicant.conf" (WirelessSecurityFile.cpp), one
// network block per mode with only the current one enabled.
//
// The settings of every mode live side by side, so switching modes loses
// nothing. The file holds pass phrases and passwords: it is written whole to
// a temporary file of mode 0600 and renamed, and no key or password is ever
// logged or shown (masked fields show "********"). Every value is written so
// that it cannot end its line or its block: a text the supplicant's quoted
// form cannot carry is written in hexadecimal, and file names are plain base
// names. After a write the supplicant this program started (and only it, by
// its process id) is told to read the file again.
//
// No thread of its own and no lock: the network page manager serialises its
// page operations and the periodic PAC renewal.
#pragma once

#include "base/GfString.h"

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>

class LocalInfo;
class SetupHost;

class WirelessSecurity {
public:
    static constexpr const char* c_configFile = "/opt/tools/.wpa_conf/wpa_supplicant.conf";
    static constexpr const char* c_certDirectory = "/etc/cert/";
    static constexpr const char* c_controlDirectory = "/var/run/wpa_supplicant";
    static constexpr const char* c_defaultPacFile = "fast.pac_file";
    // What a refused pass phrase becomes: never empty, never the typed text.
    static constexpr const char* c_fillerPsk = "zevfill8";
    static constexpr const char* c_masked = "********";
    static constexpr int c_noMode = 8;
    static constexpr size_t c_ssidLength = 32;

    enum Mode : int { Open = 0, StaticWep, WpaPsk, EapPeap, EapTtls, EapTls, EapLeap, EapFast };

    struct WirelessField {
        GfString text;
        int address = 0;
    };

    // Draws nothing until a setter runs; host may be null (no page).
    WirelessSecurity(SetupHost* host, LocalInfo& settings);
    virtual ~WirelessSecurity() = default;

    void setMode(int mode);
    int getMode() const { return m_mode; }
    int getSimpleMode() const { return m_simpleMode; }
    int getEnterpriseMode() const { return m_enterpriseMode; }
    void setSimpleMode(int mode);
    void setEnterpriseMode(int mode);
    void showMode();

    // Per-mode settings, on the current mode.
    GfString getSsid() { return field(m_ssid).text; }
    void setSsid(GfString& ssid);
    GfString getIdentity() { return field(m_identity).text; }
    void setIdentity(const GfString& text);
    GfString getAnonymousIdentity() { return field(m_anonymousIdentity).text; }
    void setAnonymousIdentity(const GfString& text);
    GfString getPassword() { return field(m_password).text; }
    void setPassword(const GfString& text);
    GfString getCaCert() { return field(m_caCert).text; }
    void setCaCert(const GfString& name);
    int getInnerAuth() { return m_innerAuth[m_mode]; }
    void setInnerAuth(int code);
    int getKeyMgmt() { return m_keyMgmt[m_mode]; }
    void setKeyMgmt(int code);
    void showSsidSimple(GfString& ssid);
    void showSsidEnterprise(GfString& ssid);

    // Single settings.
    GfString getPsk() const { return m_psk; }
    void setPsk(const GfString& psk);
    GfString getWepKey(int index) const { return m_wepKey[keyIndex(index)]; }
    void setWepKey(int index, const GfString& key);
    int getWepKeyIndex() const { return m_wepKeyIndex; }
    void setWepKeyIndex(int index);
    int getWepKeyLength() const { return m_wepKeyLength; }
    void setWepKeyLength(int code);
    int getAuthAlg() const { return m_authAlg; }
    void setAuthAlg(int code);
    int getPeapVersion() const { return m_peapVersion; }
    void setPeapVersion(int code);
    GfString getPacFile() const { return m_pacFile; }
    void setPacFile(const GfString& name);
    GfString getClientCert() const { return m_clientCert; }
    void setClientCert(const GfString& name);
    GfString getPrivateKey() const { return m_privateKey; }
    void setPrivateKey(const GfString& name);
    GfString getPrivateKeyPasswd() const { return m_privateKeyPasswd; }
    void setPrivateKeyPasswd(const GfString& text);
    bool isPacProvisioning() const { return m_pacProvisioning; }
    void setPacProvisioning(bool on);
    void cyclePacRenew();
    void showPacRenew();

    bool backupSettings();
    bool restoreSettings();

    // The configuration file (WirelessSecurityFile.cpp).
    bool saveSettings();
    bool loadSettings();
    void pacRenewTick();
    // The supplicant this program started, told to re-read the file after
    // each write; 0: none.
    void setSupplicantPid(pid_t pid) { m_supplicantPid = pid; }

    // A file name the settings may hold: a plain base name of letters,
    // digits, '.', '_' and '-', not "." or "..".
    static bool isBaseName(const GfString& name);
    static const char* modeFileName(int mode);
    static const char* innerAuthName(int code);

private:
    struct Saved {
        int mode = c_noMode, simpleMode = 0, enterpriseMode = 3;
        std::map<int, WirelessField> ssid, identity, anonymousIdentity, password, caCert;
        GfString psk;
        GfString wepKey[4];
        int wepKeyIndex = 0, wepKeyLength = 1, authAlg = 0, peapVersion = 0;
        std::map<int, int> innerAuth, keyMgmt;
        GfString pacFile;
        bool pacProvisioning = true;
        uint16_t pacRenewIndex = 0;
        GfString clientCert, privateKey, privateKeyPasswd;
    };

    static int keyIndex(int index) { return index >= 1 && index <= 3 ? index : 0; }
    WirelessField& field(std::map<int, WirelessField>& map) { return map[m_mode]; }
    void setText(uint32_t address, const GfString& text);
    void enable(uint32_t address, bool on);
    void setMasked(uint32_t address, const GfString& value);
    // A base name, or empty (logged) for anything else.
    static GfString checkedName(const GfString& name, const char* what);
    void restartPacCountdown();
    void signalSupplicant();
    Saved snapshot() const;
    void apply(const Saved& saved);

    // The file's lines (WirelessSecurityFile.cpp).
    void writeBlock(std::string& out, int mode);
    void readLine(const std::string& line, bool& rewrite);

    SetupHost* m_host;
    LocalInfo* m_localInfo;
    std::map<int, WirelessField> m_ssid;
    std::map<int, WirelessField> m_identity;
    std::map<int, WirelessField> m_anonymousIdentity;
    std::map<int, WirelessField> m_password;
    std::map<int, WirelessField> m_caCert;
    uint16_t m_pacRenewIndex = 0;
    int32_t m_pacRenewPeriod = 0;
    int32_t m_pacRenewCounter = 0;
    GfString m_psk { c_fillerPsk };
    GfString m_wepKey[4];
    int m_wepKeyIndex = 0;
    int m_wepKeyLength = 1;
    int m_authAlg = 0;
    int m_peapVersion = 0;
    std::map<int, int> m_innerAuth;
    std::map<int, int> m_keyMgmt;
    GfString m_pacFile { c_defaultPacFile };
    bool m_pacProvisioning = true;
    GfString m_clientCert;
    GfString m_privateKey;
    GfString m_privateKeyPasswd;
    Saved m_saved;
    int m_mode = c_noMode;
    int m_prevMode = c_noMode;
    int m_fileMode = c_noMode;
    int m_simpleMode = 0;
    int m_enterpriseMode = 3;
    pid_t m_supplicantPid = 0;
};
