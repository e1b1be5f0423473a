/*
 * Turns packed error ids back into a file name and a line and prints them to standard output. The
 * trace calls print their marker without a line end and let ztsip_err_print finish that line; the
 * variants with values then add a second line in hex.
 */
#include "sip/ztsip_trace.h"

#include <cstdio>

const char* ztsip_err_file(uint32_t id)
{
    switch (id >> 16) {
    case ZTSIP_FILE_DNS:
        return "ztdns";
    case ZTSIP_FILE_SDP:
        return "ztsdp";
    case ZTSIP_FILE_MSG:
        return "ztsip_msg";
    case ZTSIP_FILE_SERVICE:
        return "ztsip_service";
    case ZTSIP_FILE_TRANSACTION:
        return "ztsip_transaction";
    case ZTSIP_FILE_TRANSPORT:
        return "ztsip_transport";
    case ZTSIP_FILE_UA:
        return "ztsip_ua";
    case ZTSIP_FILE_OSA:
        return "ztsip_osa";
    case ZTSIP_FILE_RTP:
        return "ztrtp";
    case ZTSIP_FILE_IMS:
        return "ztsip_ims";
    case ZTSIP_FILE_STUN:
        return "ztstun";
    case ZTSIP_FILE_UA_RECEIVE:
        return "ztsip_ua_receive";
    case ZTSIP_FILE_UA_SEND:
        return "ztsip_ua_send";
    case ZTSIP_FILE_ZTMSG:
        return "ztmsg";
    case ZTSIP_FILE_ENHANCED:
        return "ztsip_enhanced";
    case ZTSIP_FILE_NOTIFY:
        return "ztsip_notify";
    case ZTSIP_FILE_SECURITY:
        return "ztsip_security";
    case ZTSIP_FILE_GIPS:
        return "ztsip_gips";
    default:
        return "UNKNOWN FILE";
    }
}

void ztsip_err_print(uint32_t id)
{
    std::printf("file:%s line:%d\n", ztsip_err_file(id), (int)(id & 0xFFFF));
}

void ztsip_trace(uint32_t id)
{
    std::printf("********* !UXP! ");
    ztsip_err_print(id);
}

void ztsip_trace1(uint32_t id, uint32_t value)
{
    std::printf("********* !UXP1! ");
    ztsip_err_print(id);
    std::printf("parm: x%x\n", value);
}

void ztsip_trace2(uint32_t id, uint32_t value1, uint32_t value2)
{
    std::printf("********* !UXP2! ");
    ztsip_err_print(id);
    std::printf("parms: x%x x%x\n", value1, value2);
}
