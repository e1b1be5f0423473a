// The user codes that guard the panel's release from its docking cradle.
// Each entry is a user name (kept in lower case, once) with its code; two
// flags go with the list: enable (codes are required to undock) and report
// (dock and undock events are told to the master as "dock" and "undock-"
// with the user's name).
//
// An undock request from the cradle asks for a code on the private keypad
// (every code digits only) or keyboard, and a matching code releases the
// latch; one from the setup page releases it at once. An empty code never
// matches anything, so no entry can be unlocked by an empty entry; such
// codes are refused when added and skipped when read.
//
// The list and the flags persist in "passcode.leq" beside "local.leq",
// written like it: a temporary file (mode 0600) flushed and renamed over the
// old one, only when something changed. User names are escaped in the user
// attribute and decoded by the reader, so no name can add entries of its
// own; a name that could not be read back whole (control characters, or too
// long for the reader's tag text) is refused.
//
// Threads: "EventLoop" (panel events, setup pages, code entry), the command
// parser (panel commands) and the start-up thread (reading). The data lock
// guards the list and the flags; a save copies the list under it and writes
// outside it, serialised by the write lock (write lock first). Nothing
// outside the store is called with the data lock held.
//
// Codes are never logged.
#pragma once

#include "base/GfAlloc.h"
#include "base/GfString.h"
#include "kv/KvLockPtr.h"
#include "xml/XmlTag.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

struct XmlAttributes;

class Passcode {
public:
    // The section's tag table, shared by the reader and the writer.
    static const XmlTag c_TagTable[];
    enum : int { c_SectionId = 1, c_CodeId = 2, c_EnableId = 3, c_ReportId = 4 };
    // Port of the strings to the master.
    static constexpr uint16_t c_MasterPort = 1;

    Passcode();
    virtual ~Passcode();
    Passcode(const Passcode&) = delete;
    Passcode& operator=(const Passcode&) = delete;

    // The list; an index counts entries in user-name byte order from 0.
    int getCount() const;
    bool getUser(int index, GfString& user) const;
    bool getCode(int index, GfString& code) const;
    // The index of the user (any letter case), or the count when absent.
    int getUserIndex(const GfString& user) const;
    // Some entry holds exactly this code; never for an empty code.
    bool hasCode(const GfString& code) const;
    // The first user in order that holds the code.
    bool getUserForCode(const GfString& code, GfString& user) const;
    bool hasNonNumericCode() const;
    // Replaces the user's code. False (and nothing changed) for an empty
    // user or code, or one the file could not hold.
    bool addCode(const GfString& user, const GfString& code, bool markDirty);
    void removeUser(const GfString& user, bool markDirty);
    void clear();

    // The flags; a change marks the store dirty, and a new enable flag goes
    // to the cradle.
    void setEnable(bool enable);
    void setReport(bool report);
    bool isEnabled() const;
    bool isReporting() const;
    bool hasDockingStation() const { return m_hasDockingStation; }
    // Set by every list change; the passcode setup page clears it once it has
    // redrawn its list.
    bool isListChanged() const;
    void clearListChanged();
    bool isDirty() const;

    // Writes "passcode.leq" when something changed; true when it was written.
    bool updateFile();
    // One element read from the file. Returns true.
    bool setParameter(int id, const char* text, const XmlAttributes* attributes);

    // Docking.
    void sendDock();
    void sendUndock(const GfString& user);
    // An undock request: fromSetup true for the setup page's undock button,
    // false for the cradle's release buttons.
    void setDocked(bool fromSetup);
    // The completion of the code entry (a keyboard callback; owner is the
    // store).
    static void enterCode(void* owner, const char* text);

private:
    using CodeMap = std::map<GfString, GfString, std::less<>, GfAlloc<std::pair<const GfString, GfString>>>;

    static GfString lowerCase(const GfString& text);
    // What the file can hold and read back as it was.
    static bool storable(const GfString& user, const GfString& code);
    void markChangedLocked(bool markDirty);
    void releaseLatch();
    template <class F> bool atIndex(int index, F&& take) const;

    KvMutexPtr m_writeMutex;
    KvMutexPtr m_dataMutex;
    CodeMap m_codes;
    bool m_dirty = false;
    bool m_listChanged = true;
    bool m_enable = true;
    bool m_report = true;
    uint32_t m_changes = 0;
    const bool m_hasDockingStation;
};
