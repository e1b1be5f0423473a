// The wireless keys of an interface file: network name, authentication, WEP
// keys, transmit key and security mode, written as the Wi-Fi settings apply
// them and read back. Key names come from a WirelessNetworkFiles object; the
// writer adds the "=" and replaces existing lines only.
//
// The interface file is read by shell scripts, so values are written as the
// shell reads them back unchanged: the network name between double quotes
// with '"', '\', '$' and '`' escaped by a backslash, a WEP key bare when it
// holds only literal characters and single-quoted otherwise. Values holding a
// control character (a line end among them) cannot be stored and are refused.
// The file holds keys, so the writer makes it readable by its owner only, and
// keys never appear in messages.
#pragma once

#include <cstdint>
#include <string>

class WirelessNetworkFiles;

struct WirelessOpts {
    char essid[33];
    uint8_t wepEnabled;
    uint8_t authRestricted;
    char wepKeys[4][48];
    int32_t defaultKey;
    int32_t securityMode;
};

// 0, or -1 when any key could not be written or an argument is missing.
int kvSetWirelessOpts(const WirelessOpts* options, const char* interfaceName, const WirelessNetworkFiles* files);

// One option: "ESSID" and "AUTH" without their quotes, "KEY1" to "KEY4" and
// "SEC" as stored, "WEP" and "DEFAULTKEY" as iwlist reports them. True when
// the look-up could be read ("DEFAULTKEY": when the value is not empty).
bool GetWirelessOpt(const char* key, std::string& value, const char* interfaceName, const WirelessNetworkFiles* files);
int kvGetWirelessOpts(WirelessOpts* out, const char* interfaceName, const WirelessNetworkFiles* files);

// Copies the interface file to "/opt" + its path + ".bak " (the name ends in
// a blank); the path rule is not applied. 0, or -1 when the file is missing
// or empty or the copy fails. Restore copies it back.
int kvNetworkFileBackup(const WirelessNetworkFiles* files);
int kvNetworkFileRestore(const WirelessNetworkFiles* files);

// A value as the shell reads the word: quotes removed, escapes resolved.
std::string kvNetShellUnquote(const std::string& word);
