// The names the wireless readers and writers (kvNetWirelessOpts.h) take from
// the Wi-Fi settings: the wireless interface file and its keys. Keys carry no
// "=": the writer adds it. Immutable after construction.
#pragma once

class WirelessNetworkFiles {
public:
    virtual ~WirelessNetworkFiles() = default;

    virtual const char* getInterfaceFile() const = 0;
    virtual const char* getEssidKey() const = 0;
    virtual const char* getAuthKey() const = 0;
    virtual const char* getAuthOpenValue() const = 0;
    virtual const char* getAuthRestrictedValue() const = 0;
    virtual const char* getWepKey() const = 0;
    virtual const char* getWepOffValue() const = 0;
    virtual const char* getWepOnValue() const = 0;
    virtual const char* getKey1Key() const = 0;
    virtual const char* getKey2Key() const = 0;
    virtual const char* getKey3Key() const = 0;
    virtual const char* getKey4Key() const = 0;
    virtual const char* getDefaultKeyKey() const = 0;
    virtual const char* getSecurityModeKey() const { return "NONE"; }
};
