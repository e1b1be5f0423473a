// The X key symbols a remote desktop gets: from the Linux key codes of a USB
// keyboard and from the key codes of the panel's on-screen keyboard.
#pragma once

#include <cstdint>

namespace VirtualPcKeys {

// The key symbol of a Linux key code; 0 when the key sends its character.
uint32_t symbolOfKeyCode(int keyCode);
// The key symbol of an on-screen keyboard code other than 201 (a
// character key); 0 for a code without one.
uint32_t symbolOfKeypadCode(int code);
// The second key symbol sent after some accented characters (their dead-key
// companion on the remote side); 0 for the others.
uint32_t companionOfCharacter(int character);

} // namespace VirtualPcKeys
