// The socket options that the protocol transports and servers set. Each
// returns the result of the underlying call, 0 or -1 with errno.
#pragma once

#include <cstdint>

int kvSocketSetMulticastTtl(int socket, uint8_t ttl);
int kvSocketSetBroadcast(int socket, int on);
int kvSocketSetReuseAddr(int socket, int on);
int kvSocketSetNonBlocking(int socket, int on);
// Joins the group (dotted; a text that does not parse is 0.0.0.0) on any
// local interface.
int kvSocketJoinMulticast(int socket, const char* group);
// Binds to the interface; a name that is not an interface name (longer than
// 15 characters among them) is refused with EINVAL, never cut to another.
int kvSocketBindToDevice(int socket, const char* interfaceName);
