// The Wi-Fi settings' names: "ESSID", "AUTH" ("open", "restricted"), "WEP"
// ("off", "on"), "KEY1" to "KEY4", "DEFAULTKEY", "SEC", and the interface file
// "/etc/sysconfig/network-scripts/ifcfg-" + the wireless interface name in a
// 64-byte text (refused with an error, leaving an empty path, when the name
// does not fit or is not an interface name).
#pragma once

#include "kv/net/WirelessNetworkFiles.h"

class QELWirelessNetworkFiles : public WirelessNetworkFiles {
public:
    static constexpr int c_pathSize = 64;

    explicit QELWirelessNetworkFiles(const char* interfaceName);

    const char* getInterfaceFile() const override { return m_interfaceFile; }
    const char* getEssidKey() const override { return "ESSID"; }
    const char* getAuthKey() const override { return "AUTH"; }
    const char* getAuthOpenValue() const override { return "open"; }
    const char* getAuthRestrictedValue() const override { return "restricted"; }
    const char* getWepKey() const override { return "WEP"; }
    const char* getWepOffValue() const override { return "off"; }
    const char* getWepOnValue() const override { return "on"; }
    const char* getKey1Key() const override { return "KEY1"; }
    const char* getKey2Key() const override { return "KEY2"; }
    const char* getKey3Key() const override { return "KEY3"; }
    const char* getKey4Key() const override { return "KEY4"; }
    const char* getDefaultKeyKey() const override { return "DEFAULTKEY"; }
    const char* getSecurityModeKey() const override { return "SEC"; }

private:
    char m_interfaceFile[c_pathSize] = {};
};
