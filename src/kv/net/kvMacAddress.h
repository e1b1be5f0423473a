// The hardware address of a network interface.
#pragma once

// Copies the six address bytes of the interface (a name of at most 15
// characters) into mac. 0, or -1 when the interface has none or cannot be
// asked (errno set).
int kvMacAddressGet(unsigned char mac[6], const char* interfaceName);
