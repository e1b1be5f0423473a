// Host names and IPv4 addresses of the operating-system layer. Addresses are
// 32-bit values in network byte order. Nothing here changes the machine.
#pragma once

#include <cstddef>
#include <cstdint>

// gethostname
int kvHostNameGet(char* buffer, size_t length);
// Dotted text to an address; 0 for null or anything that is not dotted.
uint32_t kvInetAddr(const char* text);
// Dotted text of the address into buffer (16 bytes); a null buffer is ignored.
void kvInetNtoa(uint32_t address, char* buffer);
// The first IPv4 address the name resolves to, except that 127.0.0.1 gives way
// to another address when the name has one; 0 on failure.
uint32_t kvHostResolve(const char* name);
// The choice kvHostResolve makes among the IPv4 answers of getaddrinfo.
uint32_t kvHostPickAddress(const struct addrinfo* list);
