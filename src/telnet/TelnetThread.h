// The console's threads are joined when they end, and run on the platform's
// default stack: the option table's small figures are for detached threads
// of the panel and are too small for a joinable one that formats output.
#pragma once

#include "kv/kvThread.h"

// Spawned by name with the option table's priority; logs the start line.
KvTid telnetSpawn(const char* name, const char* optionName, KvThreadEntry entry, void* self);
