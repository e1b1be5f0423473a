// Reading and applying the IPv4 configuration of one interface, and the
// small address helpers around it. The running interface is read and set
// through requests on an IPv4 datagram socket (in the calling thread's
// network namespace); what survives a restart goes into the configuration
// files (kvNetFile.h) whose names come from a NetworkFiles object, the
// default layout when a caller passes none.
//
// Interface names are at most 15 characters of [A-Za-z0-9_.:-]; any other
// name is refused with an error. Changes to the machine go through
// kvNetGuard.h: under a system root they act only inside a namespace of the
// caller's own.
#pragma once

#include "kv/net/IpConfig.h"

#include <netinet/in.h>

class NetworkFiles;

// 0, or -1 when the host name, the interface file, the address or the
// netmask could not be read (what could be read is filled; the gateway, from
// the default route, does not count).
int kvIpConfigGet(IpConfig* out, const char* interfaceName, NetworkFiles* files);
int kvIpConfigGetDefault(IpConfig* out);

// Applies settings to the running interface and to the files: host name,
// then static addressing (address, netmask, broadcast and network set and
// stored, gateway stored) or DHCP (files switched to DHCP, static keys
// cleared). A host name of "(none)" becomes "localhost", also in settings.
// Every step runs; the result is -1 when any failed. Texts that would land in
// a file the network scripts source are checked first: addresses must be
// dotted IPv4, the host name letters, digits, '-', '_' and '.'.
int kvIpConfigSet(IpConfig* settings, const char* interfaceName, NetworkFiles* files);

// The interface's IPv4 address as a number and as dotted text (16 bytes).
int GetIPAddr(in_addr* address, char* text, const char* interfaceName);
// 0 when the interface has an IPv4 address; an empty name means "eth0".
int kvIfAddrCheck(const char* interfaceName);
int kvIfHasIpAddr(const char* interfaceName);

// Dotted text of address OR NOT netmask, in the C library's buffer of
// inet_ntoa (copy it before the next call). A text that does not parse
// counts as 0.0.0.0.
char* CalculateBroadcast(const char* ipAddress, const char* netmask);
// The broadcast address of the interface's current settings into out (16
// bytes); out is untouched when they cannot be read.
void kvBroadcastAddressGet(char* out, const char* interfaceName);
// AF_INET, the address and the port as given (no byte-order conversion).
void SetSockAddr(sockaddr_in* address, in_addr ip, int port);

// Restarts the interface through the system-call helper (ifdown, ifup). The
// interface scripts read the machine's own files, so under a system root the
// restart is only recorded.
int kvIfRestart(const char* interfaceName);

// The handler of SIGCHLD that kvIpConfigSet installs when none is: it
// collects only the children handed to kvChildReaperAdopt, never a child
// that other code waits for by its process id.
void kvChildReaper(int signal);
// A child that its starter does not wait for; at most 32 are held.
bool kvChildReaperAdopt(int pid);
// Installs kvChildReaper for SIGCHLD when the signal has its default action.
void kvChildReaperInstall();
