// The Wi-Fi link: status and signal quality of an interface, the network
// name, and the PCMCIA start script. The status comes from the output of
// iwconfig, the quality from the kernel's "/proc/net/wireless" (a system
// path). Names that join a shell line are quoted (kvNetGuard.h).
#pragma once

#include <string_view>

struct WiFiStatus {
    char essid[33]; // at most 32 characters
    char accessPoint[64]; // as printed
    char bitRate[64]; // the bit-rate token, "54"
    char channel[64]; // channel number as text
};

// 0 (the texts empty when iwconfig could not be run), or 1 for a null status.
int kvGetWirelessStatus(const char* interfaceName, WiFiStatus* status);

// Fills status from iwconfig's output (status cleared first is the caller's
// choice: fields whose label is missing keep their value).
void kvWirelessStatusParse(std::string_view output, WiFiStatus* status);

// The link quality and signal level of the interface (its line in
// "/proc/net/wireless"; the first interface's line for a null or empty name).
// 0 when read, 1 otherwise.
int kvWirelessQualityGet(const char* interfaceName, int* quality, int* level);

// "/sbin/iwconfig <name> essid <essid>"; 1 when it could not be run, else 0.
int kvWirelessEssidSet(const char* interfaceName, const char* essid);

// "/etc/pcmcia/network start <name> &".
void kvPcmciaNetworkStart(const char* interfaceName);

// The Wi-Fi readers' token: blanks skipped, then characters from '!' to 'z',
// at most size - 2 of them, into out (size bytes, terminated). The rest of the
// text after the token.
std::string_view kvWirelessToken(std::string_view text, char* out, size_t size);
