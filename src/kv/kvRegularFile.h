// Opening a file for reading only when it is a regular file. A FIFO or a
// device where a settings, project or image file belongs would otherwise
// block the opener for ever (a FIFO waits for a writer) or feed it endless
// bytes. The path is used as given: no system-root mapping.
#pragma once

#include <cstdint>
#include <string>

// The largest settings file read or copied. Settings files are a few
// kilobytes; a file far beyond that (a link to a log, an image, a device) is
// no settings file, and taking it whole would cost a small panel its memory
// or its storage.
constexpr int64_t c_kvSettingsFileLimit = 1 << 20;

// A descriptor open for reading (close-on-exec, blocking), or -1 with errno
// set: EISDIR for a directory, EINVAL for anything else that is no regular
// file (FIFO, device, socket).
int kvOpenRegularFile(const char* path);

// The whole of a regular file of at most limit bytes, into bytes: 0, or -1
// with errno set as kvOpenRegularFile sets it, or EFBIG for a file larger
// than limit (also one that grows past it while read). At most limit + 1
// bytes are ever read.
int kvReadRegularFile(const char* path, int64_t limit, std::string& bytes);

// Why a file was refused, for a log line: "is not a regular file", "is a
// directory", "is larger than the limit", else the system's text of error.
const char* kvRegularFileRefusal(int error);
