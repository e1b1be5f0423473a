// The scratch file "/var/out" into which the Wi-Fi status, the wireless
// option look-ups and their commands write, and the kv mutex that keeps its
// users apart from the command to the end of reading.
#pragma once

#include <string>

struct KvMutex;

KvMutex* kvNetScratchMutex();

// The scratch file's system path, emptied: a command that cannot run leaves
// nothing behind for the reader to take as its output.
std::string kvNetScratchReset();
