// The network configuration files: plain text, one assignment or resolver
// statement a line, "\n" at each end. They are changed by replacing whole
// lines that begin with a key; keys are never appended, so a file must
// already hold every key that is to be set.
//
// Lines may be of any length: nothing is cut and a rewrite keeps every line.
// A rewrite goes to a temporary file beside the original (same mode) that is
// renamed over it, so a failure or crash leaves the old file whole.
//
// Paths are system paths (mapped into the system root). The path rule: a
// function that opens a file for an interface puts the interface's name in
// place of the first "eth0" of the path; a path without "eth0" is used as it
// is. A name that is not an interface name makes the path empty (refused,
// with an error), so nothing is opened in its place.
#pragma once

#include <string>

#include <cstddef>
#include <fstream>
#include <sys/types.h>
#include <vector>

class NetworkFiles;

// The path rule in place; the path becomes empty for a bad name. A null name
// leaves the path as it is.
void kvNetPathForInterface(std::string& path, const char* interfaceName);

// Replaces every line that begins with key by replacement (empty lines are
// dropped) and rewrites the file. True when a line was replaced; with
// onlyIfDifferent, when the last replaced line differed from replacement.
bool ReplaceLine(const char* path, const char* interfaceName, const std::string& key, const std::string& replacement,
    bool onlyIfDifferent);

// The text after the first "=" of the last line that begins with key. 0, or
// -1 when no line does or the file cannot be read (value unchanged).
int kvIfcfgKeyGet(const char* path, const char* interfaceName, const std::string& key, std::string* value);

// Clears the stream and opens the file (path rule applied) for reading and
// writing; without truncate it must exist, with it it is emptied or made.
bool kvNetFileOpen(std::fstream& stream, const char* path, const char* interfaceName, bool truncate);

// 1 when the interface file of the interface exists (null files: the default
// layout), 0 otherwise.
int kvIfcfgExists(const char* interfaceName, NetworkFiles* files);

// Internal helpers of the unit.

// ReplaceLine; a secret replacement (a key) is not shown in its messages.
bool kvNetReplaceLine(const char* path, const char* interfaceName, const std::string& key,
    const std::string& replacement, bool onlyIfDifferent, bool secret);

// prefix + interfaceName into a buffer of size bytes; an empty text and an
// error logged under "who" when the name is not an interface name or the
// path does not fit.
bool kvNetInterfacePath(char* buffer, size_t size, const char* prefix, const char* interfaceName, const char* who);

// The system path of a file after the path rule; empty when refused.
std::string kvNetSysPath(const char* path, const char* interfaceName);

// Every line of a file, without line ends. False when it cannot be opened.
bool kvNetReadLines(const std::string& systemPath, std::vector<std::string>& lines);

// Writes lines (each followed by "\n") through a temporary file renamed over
// systemPath; the mode of the old file is kept, newMode used for a new one.
bool kvNetWriteLines(const std::string& systemPath, const std::vector<std::string>& lines, mode_t newMode = 0644);
