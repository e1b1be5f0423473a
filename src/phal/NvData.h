// The non-volatile parameter block: a few values that must outlive a new
// firmware, a factory reset of the settings and a damaged flash file system
// (serial number, Ethernet address, rotation, panel variant, touch tuning and
// calibration, backlight hours, boot markers).
//
// The block is a run of zero-terminated entries name=value from offset 0,
// ended by an empty entry; the bytes behind the end do not count but the CRC
// covers them. A changed entry moves to the end. The entry "qel_param" holds
// space-separated items name=value; names equal to the parameter name ("res")
// are read and written there instead of as entries of their own.
//
// The block is valid from construction when its stored CRC matched, and after
// erase(); a damaged block answers every read and write with an error until it
// is erased. One lock serialises every operation (main thread, event loop,
// setup pages, telnet); it is taken before the storage's own lock.
#pragma once

#include "kv/KvLockPtr.h"

#include <cstdint>
#include <vector>

class NvInterface;

class NvData {
public:
    // Reads and checks the block; a null store leaves the object empty and
    // invalid. The store is not owned.
    explicit NvData(NvInterface* store);
    ~NvData();
    NvData(const NvData&) = delete;
    NvData& operator=(const NvData&) = delete;

    bool isDataValid() const;
    // Copies the value, cut to maxLength characters, into buffer (which holds
    // maxLength + 1 bytes). The number of characters, 0 when there is no such
    // entry (buffer empty), -1 on error.
    int getNv(const char* name, char* buffer, int maxLength);
    // Sets the entry and writes the block to storage. 0, the storage's failure,
    // or -1; an empty value cannot be written this way.
    int setNv(const char* name, const char* value);
    // Changes the block in memory only; an empty value removes the entry. 0, or
    // -1 when the entry does not fit (the old entry is kept).
    int set(const char* name, const char* value);
    // Writes the block to storage: 0, or the storage's failure; -1 when the
    // block is not valid.
    int commit();
    // Empties the block, makes it valid and commits it.
    int erase();

    int getUmData();
    int setUmData(int value);

private:
    // Offset of the value of name, -1 when there is none.
    int find(const char* name) const;
    // Start and length (with the NUL) of the entry named name; false when none.
    bool findEntry(const char* name, int& start, int& length) const;
    // Offset of the ending empty entry; m_size when the block has no room left.
    int endOffset() const;
    void removeEntry(int start, int length);
    int setLocked(const char* name, const char* value);
    int commitLocked();
    void updateCrc();
    int getParam(const char* name, char* buffer, int maxLength) const;
    int setParam(const char* name, const char* value);
    // Finds the item name=value in the parameter list; the value's start and
    // length and the item's start; false when missing.
    static bool findItem(const char* list, const char* name, int& item, int& value, int& valueLength);
    void dump() const;

    // Recursive: set and commit run inside setNv.
    KvMutexPtr m_mutex;
    NvInterface* m_store;
    std::vector<uint8_t> m_block;
    int m_size = 0;
    bool m_valid = false;
    uint32_t m_lDataCrc = 0;
};
