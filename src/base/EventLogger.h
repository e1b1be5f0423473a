// The event log: the short history of events a person at the panel cares
// about (panel start, connections to and from the master, socket errors,
// missed keep-alives, Wi-Fi access points), read on a setup page, through the
// telnet command line, or fetched by the master as an XML document. Separate
// from the diagnostic log: few entries, short, stamped with the wall clock.
//
// At most 150 entries, oldest first; the 151st drops the oldest. Any thread
// may add; one kv mutex guards the entries, and nothing is called out while it
// is held. Readers on other threads (telnet, the setup page) hold an entry
// while the control link adds, so an entry is shared: one the log drops lives
// on until its last reader lets it go.
//
// The export is written here, not with the XML writer, which sits above this
// layer. Texts are escaped, and bytes that XML cannot carry (control
// characters other than tab and line ends, broken UTF-8) become '?', so the
// document is always well formed.
#pragma once

#include "base/EventLog.h"
#include "base/GfAlloc.h"
#include "base/GfString.h"
#include "kv/KvLockPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

struct KvMutex;

class EventLogger {
public:
    static constexpr int c_capacity = 150;
    static constexpr size_t c_formatSize = 528;

    static EventLogger* instance();

    // Formats the message printf-style (cut to 527 bytes, then to the entry's
    // 132 characters) and adds an entry made now.
    void log(uint32_t eventId, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Takes ownership of entry.
    void addLog(EventLog* entry);
    int getLogCount() const;
    // The entry at index (0 the oldest), or null. It stays valid however long
    // it is held, even once a later addLog or clearAllLogs drops it.
    std::shared_ptr<const EventLog> getLog(int index) const;
    void clearAllLogs();

    // Appends the XML document of all entries, newest first.
    void writeXml(GfString& out) const;
    // Appends text with & < > ' " written as entities and what XML cannot
    // carry written as '?'.
    static void escapeXml(const GfString& text, GfString& out);

    EventLogger();
    ~EventLogger();
    EventLogger(const EventLogger&) = delete;
    EventLogger& operator=(const EventLogger&) = delete;

private:
    static EventLogger* m_EventLoggerInstance;

    using Entries = std::vector<std::shared_ptr<const EventLog>, GfAlloc<std::shared_ptr<const EventLog>>>;

    Entries m_entries;
    KvMutexPtr m_mutex;
};
