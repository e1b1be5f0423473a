// The network unit of the operating-system layer: the IPv4 configuration of
// one interface at a time (host name, address, netmask, broadcast, default
// gateway, static or DHCP), default routes, the DHCP client, the Wi-Fi link,
// ping, and the socket options of the transports.
//
// It works through three channels only: requests on an IPv4 datagram socket
// (kvIpConfig.h, kvNetRoute.h), kernel status files under "/proc"
// (kvNetRoute.h, kvNetWireless.h, kvNetDhcp.h) and commands run by the
// system-call helper (kvNetGuard.h). What survives a restart lives in the
// configuration files (kvNetFile.h, kvNetDns.h, kvNetWirelessOpts.h), named by
// NetworkFiles and WirelessNetworkFiles objects.
//
// The whole unit keeps to one rule: nothing from outside reaches a shell or a
// path unchecked. Interface names are checked before any use, other words are
// quoted into shell lines, values are checked before they are written into
// files that shell scripts source, and paths that do not fit a buffer are
// refused, never cut. Under a system root, changes act only inside network
// namespaces of the caller's own and are otherwise recorded (kvNetGuard.h).
//
// Locks: the scratch file "/var/out" has one kv mutex (kvNetScratch.h), held
// from a command to the end of reading its output; the helper's own lock
// comes after it. Nothing else here locks: callers serialise writers of one
// file.
#pragma once

#include "kv/net/IpConfig.h"
#include "kv/net/NetworkFiles.h"
#include "kv/net/QELNetworkFiles.h"
#include "kv/net/QELWirelessNetworkFiles.h"
#include "kv/net/RedHatNetworkFiles.h"
#include "kv/net/WirelessNetworkFiles.h"
#include "kv/net/kvIpConfig.h"
#include "kv/net/kvIpConfigFile.h"
#include "kv/net/kvNetDhcp.h"
#include "kv/net/kvNetDiag.h"
#include "kv/net/kvNetDns.h"
#include "kv/net/kvNetFile.h"
#include "kv/net/kvNetRoute.h"
#include "kv/net/kvNetSocket.h"
#include "kv/net/kvNetWireless.h"
#include "kv/net/kvNetWirelessOpts.h"
