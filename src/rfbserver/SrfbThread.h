// The web-control server's threads: joinable, spawned by name with the
// priority and stack size the thread option table gives for that name, and
// each start logged with its id.
#pragma once

#include "kv/kvThread.h"

#include <functional>

namespace SrfbThread {

// The thread running body; KV_NO_THREAD when it could not be made.
KvTid spawn(const char* name, std::function<void()> body);
// Waits for a spawned thread; tid becomes KV_NO_THREAD.
void join(KvTid& tid);

} // namespace SrfbThread
