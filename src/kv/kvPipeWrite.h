// Writing to pipes, FIFOs and sockets whose reader may have gone: a write
// there raises SIGPIPE, which would end the whole program. These writes hold
// SIGPIPE back for the calling thread and report EPIPE instead.
#pragma once

#include <sys/types.h>

// Writes all size bytes (retrying after partial writes and interruptions).
// Returns the number written, which is less than size when the descriptor
// refuses more (EPIPE, or EAGAIN on a non-blocking one), or -1 when nothing
// could be written; errno tells why.
ssize_t kvWriteNoSigpipe(int fd, const void* data, size_t size);
