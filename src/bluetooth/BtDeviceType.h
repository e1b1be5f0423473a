// The panel's device type from BlueZ's "Icon" property: keyboards, mice and
// headsets are used, everything else is unsupported (0).
#pragma once

#include <string_view>

int btDeviceTypeOfIcon(std::string_view icon);
