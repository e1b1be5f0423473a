// Descriptor functions of the operating-system layer: line reads and formatted
// writes on sockets and pipes (the telnet console's output), sizes and the
// close-on-exec flag.
#pragma once

#include <cstdint>

// Reads one byte at a time up to LF or NUL, stored as the terminator and
// counted: "ab\ncd" gives 3 and "ab", leaving "cd" unread. End of input after
// some bytes terminates the text likewise; before any byte it gives -1. When
// size bytes arrive without a line end, size is returned and nothing is
// terminated.
int kvFdReadLine(int fd, char* buffer, int size);

// Formats into 1024 bytes (longer output is cut to 1023 characters) and writes
// the text; returns the result of the write.
int kvFdPrintf(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));

int64_t kvFdSizeGet(int fd);
// Sets or clears FD_CLOEXEC.
int kvFdCloseOnExec(int fd, bool on);
