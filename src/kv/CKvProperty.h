// A key=value text file kept in memory as an ordered map and written back on
// request. One instance per file name, reached through getInstance; the
// default file is "properties.txt" in the working directory. Loading and
// storing go through replaceable functions, so an owner can keep the same map
// in another file format.
//
// File format: one "key=value" line per entry; the key is everything before
// the first '=', the value everything after it, neither trimmed. Lines without
// '=' and empty lines are skipped. The stored file is the map in key order.
#pragma once

#include "kv/KvLockPtr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

using KvPropMap = std::map<std::string, std::string>; // byte-wise ascending keys
using KvPropLoadFn = bool (*)(const char* path, KvPropMap& map);
using KvPropStoreFn = bool (*)(const char* path, const KvPropMap& map);

class CKvProperty {
public:
    // The instance of that file (null: "properties.txt"), made with the given
    // functions (null: loadFile, defaultStore) on the first call for the name.
    static CKvProperty* getInstance(
        const char* file = nullptr, KvPropLoadFn load = nullptr, KvPropStoreFn store = nullptr);

    ~CKvProperty();
    CKvProperty(const CKvProperty&) = delete;
    CKvProperty& operator=(const CKvProperty&) = delete;

    // Replaces the map from path (null: the own file). Unsaved changes are
    // stored to the own file first; when that fails nothing is loaded.
    bool load(const char* path = nullptr);
    // Writes the map to path (null: the own file) when it has changed.
    bool store(const char* path = nullptr);

    // The value as a base-10 integer, or def when the key is absent.
    int32_t getProperty(const char* key, int32_t def);
    // Copies the value (or def) into buffer: at most maxLen - 1 characters and
    // a terminator, or the whole text when maxLen is 0. Returns buffer.
    char* getProperty(const char* key, char* buffer, const char* def, int maxLen);
    unsigned getLength(const char* key, const char* def);
    // A key holding '=' or a line end, or a value holding a line end, would not
    // read back as it was set: such pairs are refused with a logged error.
    void setProperty(const char* key, const char* value);
    void setProperty(const char* key, int value);

    const std::string& fileName() const { return m_fileName; }

    static bool loadFile(const char* path, KvPropMap& map);
    // Writes to a temporary name and renames it over path, so a crash never
    // leaves a half-written file.
    static bool defaultStore(const char* path, const KvPropMap& map);

private:
    CKvProperty(const char* file, KvPropLoadFn loadFn, KvPropStoreFn storeFn);
    bool storeLocked(const char* path);
    const std::string* findLocked(const char* key) const;

    KvMutexPtr m_mutex;
    std::string m_fileName;
    KvPropMap m_map;
    bool m_dirty = false;
    KvPropLoadFn m_load;
    KvPropStoreFn m_store;
};
