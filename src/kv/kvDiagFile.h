// Diagnostic files of the layer under "/var/log" (thread records, pause and
// resume lines, lock-wait reports). Each write is one open-write-close so that
// several threads may append to the same file without a lock; a file that
// cannot be opened is skipped.
#pragma once

#include <string>
#include <string_view>

enum class KvDiagMode {
    Append, // the file collects lines ("a+")
    Replace, // the file holds only the latest text ("w+")
};

// The system-root path of a file in the diagnostic folder "/var/log".
std::string kvDiagPath(std::string_view fileName);

// Writes the parts one after another in one open of the file.
void kvDiagWrite(const std::string& path, KvDiagMode mode, std::string_view text, std::string_view more = {});
