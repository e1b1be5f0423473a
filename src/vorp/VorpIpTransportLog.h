// Log lines of the IP transport: each names the transport, the operation and
// the source line, as "VorpIpTransport(Ethernet)::urlConnect(120) ...".
#pragma once

#include "kv/kvLog.h"

#define VORP_IP_LOG(level, format, ...)                                                                                \
    kvLog##level(m_log, "VorpIpTransport(%s)::%s(%d) " format, getName(), __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
