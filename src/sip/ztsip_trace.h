// Error ids and traces of the SIP stack. Every failed check in the stack
// writes a trace naming the source file and line it came from; the id packs
// the file's number in its upper 16 bits and the line in its lower 16 bits,
// so a trace costs no string formatting at the failing site.
#pragma once

#include <cstdint>

enum ztsip_file_id : uint32_t {
    ZTSIP_FILE_DNS = 0x1,
    ZTSIP_FILE_SDP = 0x2,
    ZTSIP_FILE_MSG = 0x3,
    ZTSIP_FILE_SERVICE = 0x5,
    ZTSIP_FILE_TRANSACTION = 0x6,
    ZTSIP_FILE_TRANSPORT = 0x7,
    ZTSIP_FILE_UA = 0x8,
    ZTSIP_FILE_OSA = 0x9,
    ZTSIP_FILE_RTP = 0xA,
    ZTSIP_FILE_IMS = 0xB,
    ZTSIP_FILE_STUN = 0xC,
    ZTSIP_FILE_UA_RECEIVE = 0xD,
    ZTSIP_FILE_UA_SEND = 0xE,
    ZTSIP_FILE_ZTMSG = 0x10,
    ZTSIP_FILE_ENHANCED = 0x20,
    ZTSIP_FILE_NOTIFY = 0x30,
    ZTSIP_FILE_SECURITY = 0x40,
    ZTSIP_FILE_GIPS = 0x800,
};

constexpr uint32_t ztsip_err_id(uint32_t file, uint32_t line)
{
    return (file << 16) | (line & 0xFFFF);
}

// The file name of an id's upper half ("UNKNOWN FILE" for ids not listed).
const char* ztsip_err_file(uint32_t id);
// "file:%s line:%d\n".
void ztsip_err_print(uint32_t id);
// "********* !UXP! " and the file and line.
void ztsip_trace(uint32_t id);
// "********* !UXP1! ", the file and line, and "parm: x%x\n".
void ztsip_trace1(uint32_t id, uint32_t value);
// "********* !UXP2! ", the file and line, and "parms: x%x x%x\n".
void ztsip_trace2(uint32_t id, uint32_t value1, uint32_t value2);

// Traces at the calling line; each source file defines ZTSIP_THIS_FILE.
#define ZTSIP_TRACE() ztsip_trace(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__))
#define ZTSIP_TRACE1(v) ztsip_trace1(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__), (uint32_t)(v))
#define ZTSIP_TRACE2(a, b) ztsip_trace2(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__), (uint32_t)(a), (uint32_t)(b))
