// What a real wpa_supplicant holds, asked through wpa_cli on its control
// socket under the system root.
#pragma once

#include "support/TempSysRoot.h"

#include <cstdlib>
#include <string>

// "wpa_cli ... get_network id key" on the interface, its output without the
// line end; "(failed)" when wpa_cli could not be run.
inline std::string wpaCliGetNetwork(
    TempSysRoot& sysroot, const std::string& control, const char* interfaceName, int id, const char* key)
{
    const std::string out = sysroot.path("/tmp/wpa_cli.out");
    const std::string line = "/sbin/wpa_cli -p " + control + " -i " + interfaceName + " get_network "
        + std::to_string(id) + " " + key + " > " + out + " 2>&1";
    if (std::system(line.c_str()) != 0)
        return "(failed)";
    std::string text = sysroot.read("/tmp/wpa_cli.out");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}
