// DES (FIPS 46-3) on single 8-byte blocks, electronic codebook only: the
// remote-desktop client answers the server's challenge with it and the project
// reader deciphers encrypted element texts.
//
// The key is read as remote-framebuffer authentication reads it: key byte i
// supplies DES key bits 8i+1 .. 8i+8 from its bit 0 up to its bit 7, so the
// parity bits DES ignores are the bytes' top bits and a key of 7-bit ASCII
// uses all its bits. Data blocks are standard (byte 0 first, top bit first).
//
// Each caller keeps its own schedule: the remote-desktop connection thread and
// the project loader use DES at the same time, so there is no shared one.
#pragma once

#include <cstdint>

enum : int { c_DesEncrypt = 0, c_DesDecrypt = 1 };

// The 16 round subkeys in the order of use, each as eight 6-bit groups (one
// per S-box) in the low bits of the bytes of two words.
struct DesSchedule {
    uint32_t words[32];
};

// Computes the schedule of the key, for encryption (mode 0) or decryption (1).
void desSetKey(DesSchedule& schedule, const uint8_t key[8], int mode);
// Enciphers or deciphers one block with the schedule; in may equal out.
void desCryptBlock(const DesSchedule& schedule, const uint8_t in[8], uint8_t out[8]);
