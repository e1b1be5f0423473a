// Default routes of an interface: read from the kernel's route table
// "/proc/net/route" (a system path), deleted and re-added with requests on
// an IPv4 datagram socket. Changes go through kvNetGuard.h.
#pragma once

// The interface's default route (destination 0): its gateway as dotted text
// (16 bytes) and its metric. 0, or -1 when there is none or the table cannot
// be read (errno ENOENT); the outputs are then untouched.
int kvDefaultRouteGet(const char* interfaceName, char* gatewayText, int* metric);

// Deletes the interface's default route (gatewayText receives its gateway).
// socket -1: a socket of its own. 0 or -1.
int DeleteDefaultRoute(const char* interfaceName, char* gatewayText, int socket);

// Replaces the interface's default route by one through the same gateway
// with the given metric. -1 when it has none or the request fails.
int changeRoutingMetric(const char* interfaceName, int socket, int metric);
