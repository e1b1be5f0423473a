#include "kv/CKvProperty.h"

#include "kv/KvFileReplacer.h"
#include "kv/kvLog.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

struct Registry {
    KvMutexPtr mutex = makeKvMutex();
    std::map<std::string, std::unique_ptr<CKvProperty>> instances;
};

Registry& registry()
{
    static Registry r;
    return r;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

bool isLineEnd(int c)
{
    return c == '\n' || c == '\r';
}

} // namespace

CKvProperty* CKvProperty::getInstance(const char* file, KvPropLoadFn load, KvPropStoreFn store)
{
    std::string name = file ? file : c_defaultFile;
    Registry& r = registry();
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
    return m_load(path ? path : m_fileName.c_str(), m_map);
}

bool CKvProperty::store(const char* path)
{
    KvMutexLocker lock(m_mutex.get(), c_lockFile, __LINE__, __PRETTY_FUNCTION__);
    return storeLocked(path);
}

bool CKvProperty::storeLocked(const char* path)
{
    if (!m_dirty)
        return true;
    if (!m_store || !m_store(path ? path : m_fileName.c_str(), m_map))
        return false;
    m_dirty = false;
    return true;
}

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
    long v = std::strtol(value->c_str(), nullptr, 10);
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
    if (maxLen > 0 && n > size_t(maxLen) - 1)
        n = size_t(maxLen) - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return buffer;
}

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
    if (std::strpbrk(key, "=\r\n") || std::strpbrk(value, "\r\n")) {
        kvLogError(logger(), "CKvProperty::setProperty: error, key '%s' or its value would not read back", key);
        return;
    }
    KvMutexLocker lock(m_mutex.get(), c_lockFile, __LINE__, __PRETTY_FUNCTION__);
    m_map[key] = value;
    m_dirty = true;
}

void CKvProperty::setProperty(const char* key, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    setProperty(key, text);
}

bool CKvProperty::loadFile(const char* path, KvPropMap& map)
{
    map.clear();
    FilePtr f(path ? std::fopen(path, "rb") : nullptr);
    if (!f) {
        kvLogWarn(logger(), "CKvProperty::loadFile Unable to open '%s'", path ? path : "(null)");
        return false;
    }
    // Any run of CR and LF ends a line; empty lines are skipped rather than
    // ending the file, so that a later store keeps every entry.
    std::string line;
    int c;
    do {
        c = std::fgetc(f.get());
        if (c != EOF && !isLineEnd(c)) {
            line.push_back(char(c));
            continue;
        }
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            map[line.substr(0, eq)] = line.substr(eq + 1);
        line.clear();
    } while (c != EOF);
    if (std::ferror(f.get())) {
        kvLogError(logger(), "CKvProperty::loadFile error reading '%s': %s", path, std::strerror(errno));
        return false;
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
    if (out.write(text) && out.commit())
        return true;
    kvLogError(logger(), "CKvProperty::defaultStore Unable to write '%s': %s", path, std::strerror(errno));
    return false;
}
