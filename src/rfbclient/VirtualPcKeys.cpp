/*
 * Translates key codes into X key symbols through fixed tables, without any state; 0 means that a
 * code has no entry.
 */
#include "rfbclient/VirtualPcKeys.h"

namespace VirtualPcKeys {

uint32_t symbolOfKeyCode(int keyCode)
{
    // The ten function keys F1 to F10 are consecutive in both numberings: 59 gives 0xFFBE and 63
    // gives 0xFFC2, which is F5. F11 and F12 have codes apart from these, 87 and 88, and are in
    // the switch.
    if (keyCode >= 59 && keyCode <= 68)
        return 0xFFBE + uint32_t(keyCode - 59);
    switch (keyCode) {
    case 1:
        return 0xFF1B;
    case 14:
        return 0xFF08;
    case 15:
        return 0xFF09;
    case 28:
        return 0xFF0D;
    case 29:
        return 0xFFE3;
    case 42:
        return 0xFFE1;
    case 54:
        return 0xFFE2;
    case 56:
        return 0xFFE9;
    case 58:
        return 0xFFE5;
    case 87:
        return 0xFFC8;
    case 88:
        return 0xFFC9;
    case 97:
        return 0xFFE4;
    case 99:
        return 0xFD1D;
    case 100:
        return 0xFFEA;
    case 102:
        return 0xFF50;
    case 103:
        return 0xFF52;
    case 104:
        return 0xFF55;
    case 105:
        return 0xFF51;
    case 106:
        return 0xFF53;
    case 107:
        return 0xFF57;
    case 108:
        return 0xFF54;
    case 109:
        return 0xFF56;
    case 110:
        return 0xFF63;
    case 111:
        return 0xFFFF;
    case 125:
        return 0xFFEB;
    case 126:
        return 0xFFEC;
    default:
        return 0;
    }
}

uint32_t symbolOfKeypadCode(int code)
{
    // These codes are the on-screen keyboard's own and unrelated to the Linux ones above, though
    // the symbols are shared: 208 here and 14 there both give 0xFF08, Backspace.
    switch (code) {
    case 202:
        return 0x20;
    case 203:
        return 0xFF0D;
    case 204:
        return 0xFF52;
    case 205:
        return 0xFF54;
    case 206:
        return 0xFF51;
    case 207:
        return 0xFF53;
    case 208:
        return 0xFF08;
    case 209:
        return 0xFFFF;
    case 215:
        return 0xFF50;
    case 216:
        return 0xFF57;
    case 217:
        return 0xFF09;
    case 218:
        return 0xFF1B;
    case 219:
        return 0xFF63;
    default:
        return 0;
    }
}

uint32_t companionOfCharacter(int character)
{
    // Characters are matched by their Latin-1 code, lower case only: 233 (é) gives 130, while 201
    // (É) gives 0.
    switch (character) {
    case 224:
        return 133;
    case 232:
        return 138;
    case 233:
        return 130;
    case 252:
        return 129;
    default:
        return 0;
    }
}

} // namespace VirtualPcKeys
