// Opening a file for reading only when it is a regular file. A FIFO or a
// device where a settings, project or image file belongs would otherwise
// block the opener for ever (a FIFO waits for a writer) or feed it endless
// bytes. The path is used as given: no system-root mapping.
#pragma once

// A descriptor open for reading (close-on-exec, blocking), or -1 with errno
// set: EISDIR for a directory, EINVAL for anything else that is no regular
// file (FIFO, device, socket).
int kvOpenRegularFile(const char* path);
