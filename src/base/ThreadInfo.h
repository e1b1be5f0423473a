// The thread option table: every thread name of the program mapped to the
// priority and stack size it is spawned with. Filled with the built-in rows on
// first use; the platform replaces rows for its hardware during start-up, before
// the threads that read them exist. Names the table does not hold get the
// "Default" option (-1, 0). Lookups are exact and case-sensitive.
//
// The table has no lock: it is changed only on the main thread during start-up.
#pragma once

#include "base/ThreadOption.h"
#include "kv/kvThread.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

class CKvThread;

class ThreadInfo {
public:
    static ThreadInfo* instance();
    virtual ~ThreadInfo();
    ThreadInfo(const ThreadInfo&) = delete;
    ThreadInfo& operator=(const ThreadInfo&) = delete;

    // The entry of that name, else "Default".
    const ThreadOption& getOption(std::string_view name) const;
    int getPriority(std::string_view name) const { return getOption(name).priority(); }
    uint32_t getStackSize(std::string_view name) const { return getOption(name).stackSize(); }

    // Adds a new entry; an existing name keeps its values.
    void addOption(std::string_view name, int priority, uint32_t stackSize);
    // Replaces an existing entry's values (true) or adds a new entry (false).
    bool setOption(std::string_view name, int priority, uint32_t stackSize);
    size_t size() const { return m_options.size(); }

    // Every entry in name order on the phal category at Info level.
    void dumpThreadInfo() const;

    // Spawns (or starts) a detached thread with the option of its name (or of
    // optionName) and logs "Started thread[...]" on the caller's category at
    // Info level with its id and the stack it runs on: the platform's
    // default, whatever the option's figure.
    KvTid spawnThread(const char* name, int category, KvThreadEntry entry, KvArg a0 = 0, KvArg a1 = 0, KvArg a2 = 0,
        const char* optionName = nullptr) const;
    void startThread(CKvThread& thread, const char* name, int category) const;
    // The same with a thread its owner joins (kvThreadJoin, or NamedThread
    // that does it) to know it has ended. The option's stack figure is set (at
    // least 64 KiB); none (0) leaves the platform's default.
    // optionName names the row when it is not the thread's own name.
    KvTid spawnJoinableThread(
        const char* name, int category, KvThreadEntry entry, KvArg a0 = 0, const char* optionName = nullptr) const;

private:
    ThreadInfo();
    void logStarted(const char* name, KvTid tid, int priority, size_t stackSize, int category) const;

    std::map<std::string, std::unique_ptr<ThreadOption>, std::less<>> m_options;
    ThreadOption m_default;
};
