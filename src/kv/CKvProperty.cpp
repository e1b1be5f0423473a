/*
 * Keeps key=value settings in memory, with one shared object per file name held in a process-wide
 * registry. The first request for a name builds the object and loads its file; later changes touch
 * only the map and mark it dirty until a store succeeds. Loading and storing run through two
 * function pointers, which default to the text-file routines at the end. The registry has its own
 * mutex, and a mutex in the object guards its map and dirty flag; helpers ending in Locked expect
 * the caller to hold the latter.
 */
#include "kv/CKvProperty.h"

#include "kv/KvFileReplacer.h"
#include "kv/kvLog.h"
#include "kv/kvRegularFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace {

constexpr const char* c_defaultFile = "properties.txt";
// The name the lock-wait reports give this file.
constexpr const char* c_lockFile = "common/CKvProperty";

KvLogger* logger()
{
    static KvLogger* const log = kvLogGetLogger("comps.kv");
    return log;
}

// Owns the instances, and nothing here erases one, so a pointer from getInstance stays good until
// the statics are destroyed at exit.
struct Registry {
    KvMutexPtr mutex = makeKvMutex();
    std::map<std::string, std::unique_ptr<CKvProperty>> instances;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

// The load and store functions count only on the call that creates the instance; for a known name
// they are ignored. Names are compared as text, so "a.txt" and "./a.txt" are two instances.
CKvProperty* CKvProperty::getInstance(const char* file, KvPropLoadFn load, KvPropStoreFn store)
{
    std::string name = file ? file : c_defaultFile;
    Registry& r = registry();
    // Held through construction, file read included, so two threads asking for a new name cannot
    // both load it; other callers wait meanwhile.
    KvMutexLocker lock(r.mutex.get(), c_lockFile, __LINE__, __PRETTY_FUNCTION__);
    auto it = r.instances.find(name);
    if (it == r.instances.end())
        it = r.instances.emplace(name, std::unique_ptr<CKvProperty>(new CKvProperty(name.c_str(), load, store))).first;
    return it->second.get();
}

CKvProperty::CKvProperty(const char* file, KvPropLoadFn loadFn, KvPropStoreFn storeFn)
    : m_mutex(makeKvMutex())
    , m_fileName(file)
    , m_load(loadFn ? loadFn : &CKvProperty::loadFile)
    , m_store(storeFn ? storeFn : &CKvProperty::defaultStore)
{
    if (!m_mutex)
        kvLogError(logger(), "CKvProperty::CKvProperty: no mutex for '%s'", m_fileName.c_str());
    kvLogInfo(logger(), "Loading property file '%s'", m_fileName.c_str());
    // The result is not checked: an instance whose file is missing still exists, with an empty
    // map.
    load(nullptr);
    m_dirty = false;
}

CKvProperty::~CKvProperty() = default;

bool CKvProperty::load(const char* path)
{
    KvMutexLocker lock(m_mutex.get(), c_lockFile, __LINE__, __PRETTY_FUNCTION__);
    // Unsaved changes belong to the own file, even when another file is read:
    // writing them to path would overwrite the file about to be loaded.
    if (m_dirty && !storeLocked(nullptr)) {
        kvLogError(logger(), "CKvProperty::load: unsaved changes of '%s' could not be stored, '%s' not loaded",
            m_fileName.c_str(), path ? path : m_fileName.c_str());
        return false;
    }
    if (!m_load)
        return false;
    // The map now holds what was read and is not dirty, so a store right after loading another
    // path writes nothing until a property is set.
    return m_load(path ? path : m_fileName.c_str(), m_map);
}

bool CKvProperty::store(const char* path)
{
    KvMutexLocker lock(m_mutex.get(), c_lockFile, __LINE__, __PRETTY_FUNCTION__);
    return storeLocked(path);
}

// Needs m_mutex held. It is separate from store so that load can save pending changes inside its
// own locked section.
bool CKvProperty::storeLocked(const char* path)
{
    if (!m_dirty)
        return true;
    if (!m_store || !m_store(path ? path : m_fileName.c_str(), m_map))
        return false;
    // Cleared only after a successful write, so after a failure the next store tries again.
    m_dirty = false;
    return true;
}

// The result points into the map: use it only while m_mutex is held, since a later set or load may
// change or remove the value.
const std::string* CKvProperty::findLocked(const char* key) const
{
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : &it->second;
}

int32_t CKvProperty::getProperty(const char* key, int32_t def)
{
    if (!key) {
        kvLogError(logger(), "CKvProperty::getProperty: error, null parameter");
        return 0;
    }
    KvMutexLocker lock(m_mutex.get(), c_lockFile, __LINE__, __PRETTY_FUNCTION__);
    const std::string* value = findLocked(key);
    if (!value)
        return def;
    // Parsing stops at the first character that is no digit: "12abc" gives 12, and a present value
    // without a number gives 0, not def.
    long v = std::strtol(value->c_str(), nullptr, 10);
    // Clamps where long is wider than 32 bits: "3000000000" gives 2147483647 instead of wrapping
    // to a negative number.
    return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

char* CKvProperty::getProperty(const char* key, char* buffer, const char* def, int maxLen)
{
    if (!key || !buffer || maxLen < 0) {
        kvLogError(logger(), "CKvProperty::getProperty: error, null parameter");
        return buffer;
    }
    KvMutexLocker lock(m_mutex.get(), c_lockFile, __LINE__, __PRETTY_FUNCTION__);
    const std::string* value = findLocked(key);
    const char* text = value ? value->c_str() : def ? def : "";
    size_t n = value ? value->size() : std::strlen(text);
    // One place is kept for the terminator: "hello" with maxLen 4 has n = 5, cut to 3, and yields
    // "hel".
    if (maxLen > 0 && n > size_t(maxLen) - 1)
        n = size_t(maxLen) - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return buffer;
}

// The length leaves out the terminator. The lock ends with the call, so the value may have changed
// by the time a caller copies it.
unsigned CKvProperty::getLength(const char* key, const char* def)
{
    if (!key) {
        kvLogError(logger(), "CKvProperty::getLength: error, null parameter");
        return 0;
    }
    KvMutexLocker lock(m_mutex.get(), c_lockFile, __LINE__, __PRETTY_FUNCTION__);
    const std::string* value = findLocked(key);
    return unsigned(value ? value->size() : def ? std::strlen(def) : 0);
}

void CKvProperty::setProperty(const char* key, const char* value)
{
    if (!key || !value) {
        kvLogError(logger(), "CKvProperty::setProperty: error, null parameter");
        return;
    }
    // Key "a=b" with value "c" would be stored as "a=b=c" and read back as key "a" with value
    // "b=c". A "=" in the value does no harm, because the loader splits at the first one.
    if (std::strpbrk(key, "=\r\n") || std::strpbrk(value, "\r\n")) {
        kvLogError(logger(), "CKvProperty::setProperty: error, key '%s' or its value would not read back", key);
        return;
    }
    KvMutexLocker lock(m_mutex.get(), c_lockFile, __LINE__, __PRETTY_FUNCTION__);
    m_map[key] = value;
    // Set even when the new value equals the old one, so the next store writes the file.
    m_dirty = true;
}

void CKvProperty::setProperty(const char* key, int value)
{
    // The longest int text, "-2147483648", takes 11 characters and a terminator, so 16 is enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    setProperty(key, text);
}

bool CKvProperty::loadFile(const char* path, KvPropMap& map)
{
    // Cleared before the file is opened, so a failed load leaves the map empty and not with its
    // former entries.
    map.clear();
    // Property files are settings: only a regular file of a settings file's
    // size is read, so that a FIFO or a device in its place neither blocks
    // the reader nor fills its memory.
    std::string bytes;
    if (!path || kvReadRegularFile(path, c_kvSettingsFileLimit, bytes) != 0) {
        if (!path || errno == ENOENT)
            kvLogWarn(logger(), "CKvProperty::loadFile Unable to open '%s'", path ? path : "(null)");
        else
            kvLogError(logger(), "CKvProperty::loadFile refused '%s': it %s (at most %lld bytes are read)", path,
                kvRegularFileRefusal(errno), static_cast<long long>(c_kvSettingsFileLimit));
        return false;
    }
    // Any run of CR and LF ends a line; empty lines are skipped rather than
    // ending the file, so that a later store keeps every entry.
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
        const std::string_view line = rest.substr(0, end);
        // The last line may lack a line end; end + 1 would then pass the end of the view, so it is
        // capped. For "a=1\r\nb=2" the cut falls after the CR, and the LF then makes an empty line
        // that is skipped.
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const std::size_t eq = line.find('=');
        // When a key occurs twice, the later line wins.
        if (eq != std::string_view::npos)
            map[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
    }
    return true;
}

bool CKvProperty::defaultStore(const char* path, const KvPropMap& map)
{
    if (!path)
        return false;
    KvFileReplacer out(path);
    if (!out.ok()) {
        kvLogError(logger(), "CKvProperty::defaultStore Unable to create a temporary file beside '%s': %s", path,
            std::strerror(errno));
        return false;
    }
    std::string text;
    for (const auto& [key, value] : map)
        text += key + "=" + value + "\n";
    // The commit runs only after a complete write, so a failed write does not replace the existing
    // file.
    if (out.write(text) && out.commit())
        return true;
    kvLogError(logger(), "CKvProperty::defaultStore Unable to write '%s': %s", path, std::strerror(errno));
    return false;
}
