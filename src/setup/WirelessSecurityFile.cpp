// The supplicant's configuration file: written whole (control interface, one
// network block per mode, only the current one enabled), read back into the
// settings, and the EAP-FAST PAC renewal countdown.
#include "setup/WirelessSecurity.h"

#include "base/Logger.h"
#include "kv/KvFileReplacer.h"
#include "kv/kvSysRoot.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Logger* log()
{
    return Logger::Instance();
}

constexpr const char* c_phase2[] = { "auth=GTC", "auth=OTP", "auth=MD5", "auth=TLS", "auth=MSCHAPV2", "auth=MSCHAP",
    "auth=PAP", "auth=CHAP", "autheap=MSCHAPV2", "autheap=GTC", "autheap=OTP", "autheap=MD5", "autheap=TLS" };
constexpr const char* c_peapPhase1[] = { "peapver=0", "peapver=1", "peapver=1 peaplabel=1" };
constexpr const char* c_peapKeyMgmt[] = { "WPA-EAP", "IEEE8021X", "CCKM" };
constexpr const char* c_authAlg[] = { "OPEN", "SHARED", "LEAP" };
constexpr int c_renewDays[] = { 0, 1, 3, 7, 14, 30 };

int32_t renewPeriod(uint16_t index)
{
    return index <= 5 ? c_renewDays[index] * 86400 : 0;
}

// The supplicant's quoted form carries printable text without '"'; anything
// else goes as hexadecimal, which it reads for these keys too.
std::string encoded(const GfString& text)
{
    bool quotable = true;
    for (char c : text)
        quotable = quotable && c >= 0x20 && c <= 0x7e && c != '"';
    if (quotable)
        return "\"" + std::string(text.c_str()) + "\"";
    static const char* c_hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += c_hex[c >> 4];
        out += c_hex[c & 15];
    }
    return out;
}

// A quoted value up to the last '"' of the line, or a hexadecimal one.
GfString decoded(const std::string& value)
{
    if (!value.empty() && value[0] == '"') {
        const size_t end = value.rfind('"');
        return GfString(value.substr(1, end > 0 ? end - 1 : std::string::npos).c_str());
    }
    if (value.size() % 2 != 0)
        return GfString();
    std::string out;
    for (size_t i = 0; i < value.size(); i += 2) {
        char* stop = nullptr;
        const std::string pair = value.substr(i, 2);
        const long byte = std::strtol(pair.c_str(), &stop, 16);
        if (*stop != '\0')
            return GfString();
        out += static_cast<char>(byte);
    }
    return GfString(out.c_str(), out.size());
}

GfString baseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return GfString((slash == std::string::npos ? path : path.substr(slash + 1)).c_str());
}

void line(std::string& out, const char* key, const std::string& value)
{
    out += "\t";
    out += key;
    out += "=";
    out += value;
    out += "\n";
}

std::string certPath(const GfString& name)
{
    return "\"" + kvSysPath((std::string(WirelessSecurity::c_certDirectory) + name.c_str()).c_str()) + "\"";
}

// Writes text to path through the file replacer, mode 0600 whether or not
// the file existed (it holds keys and passwords).
bool writePrivateFile(const std::string& path, const std::string& text)
{
    const size_t slash = path.rfind('/');
    const std::string directory = path.substr(0, slash);
    ::mkdir(directory.c_str(), 0700);
    KvFileReplacer out(path);
    return out.write(text) && out.commitWithMode(0600);
}

} // namespace

void WirelessSecurity::writeBlock(std::string& out, int mode)
{
    out += "# Mode:";
    out += modeFileName(mode);
    out += "\nnetwork={\n";
    line(out, "disabled", mode == m_mode ? "0" : "1");
    line(out, "ssid", encoded(m_ssid[mode].text));
    line(out, "scan_ssid", "1");
    const std::string eapKeyMgmt = "WPA-EAP IEEE8021X";
    auto credentials = [&](bool anonymous, bool password) {
        if (anonymous)
            line(out, "anonymous_identity", encoded(m_anonymousIdentity[mode].text));
        line(out, "identity", encoded(m_identity[mode].text));
        if (password)
            line(out, "password", encoded(m_password[mode].text));
    };
    auto caCert = [&] {
        if (!m_caCert[mode].text.empty())
            line(out, "ca_cert", certPath(m_caCert[mode].text));
    };
    const int inner = m_innerAuth[mode];
    switch (mode) {
    case Open:
        line(out, "key_mgmt", "NONE");
        break;
    case StaticWep:
        line(out, "key_mgmt", "NONE");
        // An empty key line is not a key to the supplicant but an error.
        for (int i = 0; i < 4; ++i) {
            if (!m_wepKey[i].empty())
                line(out, ("wep_key" + std::to_string(i)).c_str(), m_wepKey[i].c_str());
        }
        line(out, "wep_tx_keyidx", std::to_string(m_wepKeyIndex));
        if (m_authAlg >= 0 && m_authAlg <= 2)
            line(out, "auth_alg", c_authAlg[m_authAlg]);
        break;
    case WpaPsk:
        line(out, "key_mgmt", "WPA-PSK");
        if (m_psk.size() < 8) {
            m_psk = c_fillerPsk;
            log()->Log(LogCat::Network, LogLevel::Error, " - WPA-PSK password found to be invalid! Corrected.");
        }
        line(out, "psk", "\"" + std::string(m_psk.c_str()) + "\"");
        break;
    case EapPeap:
        if (m_keyMgmt[mode] >= 0 && m_keyMgmt[mode] <= 2)
            line(out, "key_mgmt", c_peapKeyMgmt[m_keyMgmt[mode]]);
        line(out, "eap", "PEAP");
        credentials(false, true);
        caCert();
        if (m_peapVersion >= 0 && m_peapVersion <= 2)
            line(out, "phase1", std::string("\"") + c_peapPhase1[m_peapVersion] + "\"");
        if (inner >= 0 && inner <= 4)
            line(out, "phase2", std::string("\"") + c_phase2[inner] + "\"");
        break;
    case EapTtls:
        line(out, "key_mgmt", eapKeyMgmt);
        line(out, "eap", "TTLS");
        credentials(true, true);
        caCert();
        if (inner >= 4 && inner <= 12)
            line(out, "phase2", std::string("\"") + c_phase2[inner] + "\"");
        break;
    case EapTls:
        line(out, "key_mgmt", eapKeyMgmt);
        line(out, "eap", "TLS");
        credentials(false, false);
        caCert();
        if (!m_clientCert.empty())
            line(out, "client_cert", certPath(m_clientCert));
        if (!m_privateKey.empty())
            line(out, "private_key", certPath(m_privateKey));
        line(out, "private_key_passwd", encoded(m_privateKeyPasswd));
        break;
    case EapLeap:
        line(out, "key_mgmt", eapKeyMgmt);
        line(out, "eap", "LEAP");
        credentials(false, true);
        break;
    case EapFast:
        line(out, "key_mgmt", eapKeyMgmt);
        line(out, "eap", "FAST");
        credentials(true, true);
        line(out, "phase1", m_pacProvisioning ? "\"fast_provisioning=1\"" : "\"fast_provisioning=0\"");
        line(out, "pac_file", certPath(m_pacFile));
        break;
    default:
        break;
    }
    if (mode != Open && mode != StaticWep)
        line(out, "proactive_key_caching", "1");
    out += "}\n\n";
}

void WirelessSecurity::restartPacCountdown()
{
    m_pacRenewPeriod = renewPeriod(m_pacRenewIndex);
    m_pacRenewCounter = m_pacRenewPeriod;
}

void WirelessSecurity::signalSupplicant()
{
    // Only the supplicant this program started: never a process found by
    // its name, which could be anyone's.
    if (m_supplicantPid > 0 && ::kill(m_supplicantPid, SIGHUP) != 0)
        log()->Log(LogCat::Network, LogLevel::Warn, "WirelessSecurity::saveSettings cannot signal the supplicant: %s",
            std::strerror(errno));
}

bool WirelessSecurity::saveSettings()
{
    std::string text = "ctrl_interface=" + kvSysPath(c_controlDirectory) + "\n";
    for (int mode = Open; mode <= EapFast; ++mode)
        writeBlock(text, mode);
    if (!writePrivateFile(kvSysPath(c_configFile), text)) {
        log()->Log(LogCat::Network, LogLevel::Warn, "WirelessSecurity::saveSettings cannot write %s: %s", c_configFile,
            std::strerror(errno));
        return false;
    }
    m_localInfo->setEAPFASTPacRenew(m_pacRenewIndex);
    restartPacCountdown();
    ::sync();
    signalSupplicant();
    return true;
}

void WirelessSecurity::readLine(const std::string& text, bool& rewrite)
{
    auto value = [&](const char* key) -> const char* {
        const std::string prefix = std::string("\t") + key + "=";
        return text.compare(0, prefix.size(), prefix) == 0 ? text.c_str() + prefix.size() : nullptr;
    };
    if (const char* v = value("ssid")) {
        m_ssid[m_fileMode].text = decoded(v);
        if (m_ssid[m_fileMode].text.size() > c_ssidLength)
            m_ssid[m_fileMode].text.resize(c_ssidLength);
    } else if (const char* v = value("auth_alg")) {
        const std::string alg = v;
        m_authAlg = alg == "OPEN" ? 0 : alg == "SHARED" ? 1 : alg == "LEAP" ? 2 : 3;
        PHAL* phal = PHALKeeper::getInstance()->phal();
        if (m_authAlg == 1 && !(phal && phal->supportsSharedWEP())) {
            log()->Log(LogCat::Network, LogLevel::Warn,
                "WirelessSecurity::loadSettings Found Shared WEP configured but not supported; writing back Open");
            m_authAlg = 0;
            rewrite = true;
        }
    } else if (const char* v = value("key_mgmt")) {
        const std::string mgmt = v;
        m_keyMgmt[m_fileMode] = mgmt.rfind("IEEE8021X", 0) == 0 ? 1 : mgmt.rfind("CCKM", 0) == 0 ? 2 : 0;
    } else if (const char* v = value("psk")) {
        m_psk = decoded(v);
    } else if (const char* v = value("anonymous_identity")) {
        m_anonymousIdentity[m_fileMode].text = decoded(v);
    } else if (const char* v = value("identity")) {
        m_identity[m_fileMode].text = decoded(v);
    } else if (const char* v = value("password")) {
        m_password[m_fileMode].text = decoded(v);
    } else if (const char* v = value("pac_file")) {
        m_pacFile = baseName(decoded(v).c_str());
    } else if (const char* v = value("ca_cert")) {
        m_caCert[m_fileMode].text = baseName(decoded(v).c_str());
    } else if (const char* v = value("client_cert")) {
        m_clientCert = baseName(decoded(v).c_str());
    } else if (const char* v = value("private_key")) {
        m_privateKey = baseName(decoded(v).c_str());
    } else if (const char* v = value("private_key_passwd")) {
        m_privateKeyPasswd = decoded(v);
    } else if (const char* v = value("wep_tx_keyidx")) {
        m_wepKeyIndex = std::atoi(v);
    } else if (const char* v = value("phase1")) {
        const std::string phase = decoded(v).c_str();
        if (phase == "fast_provisioning=1" || phase == "fast_provisioning=0")
            m_pacProvisioning = phase == "fast_provisioning=1";
        for (int code = 0; code < 3; ++code) {
            if (phase == c_peapPhase1[code])
                m_peapVersion = code;
        }
    } else if (const char* v = value("phase2")) {
        const std::string phase = decoded(v).c_str();
        for (int code = 0; code < 13; ++code) {
            if (phase == c_phase2[code])
                m_innerAuth[m_fileMode] = code;
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            if (const char* key = value(("wep_key" + std::to_string(i)).c_str()))
                m_wepKey[i] = key;
        }
    }
}

bool WirelessSecurity::loadSettings()
{
    m_simpleMode = Open;
    m_enterpriseMode = EapPeap;
    m_fileMode = c_noMode;
    bool known = false;
    bool rewrite = false;
    std::ifstream in(kvSysPath(c_configFile));
    std::string text;
    while (in && std::getline(in, text)) {
        if (text.size() > 255)
            text.resize(255);
        const size_t comment = text.find("# Mode:");
        if (comment != std::string::npos) {
            // The name's start is what counts: a line end of another system
            // ("\r") or a note after the name leaves the mode as it is.
            const std::string name = text.substr(comment + 7);
            m_fileMode = c_noMode;
            for (int mode = Open; mode <= EapFast && m_fileMode == c_noMode; ++mode) {
                if (name.rfind(modeFileName(mode), 0) == 0)
                    m_fileMode = mode;
            }
            if (m_fileMode == c_noMode) {
                m_mode = c_noMode;
                break;
            }
            known = true;
        } else if (text.rfind("#", 0) == 0) {
            continue;
        } else if (m_fileMode == c_noMode) {
            continue;
        } else if (text.find("\tdisabled=0") != std::string::npos) {
            m_mode = m_fileMode;
            if (m_fileMode <= WpaPsk)
                m_simpleMode = m_fileMode;
            else
                m_enterpriseMode = m_fileMode;
        } else {
            readLine(text, rewrite);
        }
    }
    m_pacRenewIndex = m_localInfo->get(&LocalRecord::EAPFASTPacRenew);
    restartPacCountdown();
    if (rewrite)
        saveSettings();
    return known;
}

void WirelessSecurity::pacRenewTick()
{
    if (m_pacRenewCounter == 2) {
        log()->Print("EAP-FAST key timed out, regenerate key !!!\n");
        setPacProvisioning(false);
        saveSettings();
        setPacProvisioning(true);
        saveSettings();
        m_pacRenewCounter = m_pacRenewPeriod;
    }
    if (m_pacRenewCounter > 2)
        m_pacRenewCounter -= 2;
}
