// File helpers of the settings stores.
#pragma once

#include "base/GfString.h"

#include <sys/types.h>

class XmlParser;

namespace SettingsFile {

// Settings files hold passwords, passcodes and keys.
constexpr mode_t c_Mode = 0600;

// The file a save must replace: the path itself, or, when it is a symbolic
// link (the root's "local.leq" leads to the active profile's file), the file
// at the end of the links, so that the rename replaces the target and keeps
// the link. The links are followed as the file replacer follows them (an
// absolute link names a path inside the system root); a loop of links gives
// the path itself. Paths are as the C library sees them.
GfString writeTarget(const GfString& path);

// Removes what saves of the file that were killed before their rename left
// behind: the file replacer's temporary files beside it, of the file and of
// its copy kept by keepDamaged, and those of earlier writers ("<name>." and
// six characters). Call with the save serialised, before a new one starts.
void removeStaleTemporaries(const GfString& target);

// Keeps a copy of a settings file that could not be read beside it, as
// "<name>.bad" (mode c_Mode, replacing an older copy), before a save of the
// defaults replaces the file itself. False when no copy could be made.
bool keepDamaged(const GfString& path);

// Logs, as an error, that a save of the file failed (a read-only or full
// storage): the settings in use then differ from those the panel starts
// with, which the default log level must show. who: "Class::method".
void reportUnsaved(const char* who, const GfString& path);

// Opens the file (gzip-compressed or plain) and runs the parser over it.
// False when it cannot be opened or the parser met malformed input; what was
// read before the error stays applied.
bool load(const GfString& path, XmlParser& parser);

} // namespace SettingsFile
