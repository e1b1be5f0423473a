// Numbers of the file-transfer messages (command 0x0204): file types,
// functions and the refusal codes the master sees.
#pragma once

#include <cstdint>

namespace VorpFt {

enum FileType : uint16_t {
    Directory = 0,
    IR = 1,
    Firmware = 2,
    DiskFile = 4,
};

enum Function : uint16_t {
    NAK = 0x0001,
    ACK = 0x0002,
    Data = 0x0003,
    EOT = 0x0004,
    EOTR = 0x0005,
    BatchStart = 0x0006,
    BatchEnd = 0x0007,
    // Disk files and firmware.
    File_MemQry = 0x0100,
    File_MemRsp = 0x0101,
    File_RxReq = 0x0102,
    File_RxRsp = 0x0103,
    File_TxReq = 0x0104,
    File_TxInfo = 0x0105,
    File_TxRsp = 0x0106,
    // Directories.
    Dir_List = 0x0100,
    Dir_Header = 0x0101,
    Dir_Entry = 0x0102,
    Dir_Remove = 0x0103,
    Dir_DeleteFile = 0x0104,
    Dir_Create = 0x0105,
};

enum Nak : uint16_t {
    NakIncomplete = 0,
    NakNoSpace = 1,
    NakUnexpectedReceive = 2,
    NakUnexpectedSend = 3,
    NakRefused = 4,
    NakOpen = 5,
    NakWrite = 6,
    NakTimeout = 7,
    NakRead = 8,
    NakFirmwareId = 9,
    NakFirmwareName = 11,
    NakDirStillPresent = 13,
    NakBadPath = 15,
    NakDirExists = 16,
    NakNotReady = 18,
};

// Largest block either side sends; the stop-and-wait window.
constexpr uint32_t c_blockSize = 1400;
// Data of a 0x0204 message stays below this many bytes.
constexpr size_t c_maxData = 2048;

} // namespace VorpFt
