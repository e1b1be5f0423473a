/*
 * Compares the whole icon name, case included, with the three names the panel handles; an empty or
 * unknown name yields Unsupported.
 */
#include "bluetooth/BtDeviceType.h"

#include "bluetooth/BtScanElementTypeStruct.h"

int btDeviceTypeOfIcon(std::string_view icon)
{
    if (icon == "input-keyboard")
        return BtScanElementTypeStruct::Keyboard;
    if (icon == "input-mouse")
        return BtScanElementTypeStruct::Mouse;
    if (icon == "audio-card")
        return BtScanElementTypeStruct::Audio;
    return BtScanElementTypeStruct::Unsupported;
}
