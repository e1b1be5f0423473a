/*
 * Turns picture names into numeric keys and keeps decoded pictures, state pictures, colorized
 * border and slider pictures and border data in four caches of limited size. A picture goes from
 * insertImageFile, which finds the file and registers its name, to getImage, which looks in the
 * cache and decodes the file on a miss; the image lock then stays with the caller until
 * releaseImageMutex. Each cache has its own mutex. The image and state caches share one flash
 * budget, which the constructor holds within the free flash space, while sizeCaches divides the
 * RAM among all four.
 */
#include "graphics/GfImageCacheManager.h"

#include "base/Logger.h"
#include "graphics/GfCacheSettings.h"
#include "graphics/GfImageFactory.h"
#include "kv/KvSystemStream.h"
#include "kv/kvFile.h"
#include "kv/kvFs.h"
#include "kv/kvMemInfo.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <limits>
#include <mutex>

const char* const c_nameImage = "Regular Image";
const char* const c_nameState = "State Image";
const char* const c_nameColored = "Colorized Image";
const char* const c_nameBorder = "Border Data";
const char* const c_nameFont = "Font Glyph";

namespace {

constexpr uint32_t c_mib = 1024 * 1024;
// Bytes of RAM that getAvailableMemory leaves out of what the caches may use.
constexpr int64_t c_memoryReserve = 4 * 1024 * 1024;
// The flash limit when the flash probe fails and the real free space is unknown.
constexpr uint32_t c_defaultFlashLimit = 10 * 1024 * 1024;
constexpr int32_t c_maxGpuBudget = 128 * 1024 * 1024;
// Lies inside the image cache's directory, so deleting that directory removes the state files as
// well.
constexpr const char* c_stateSubdirectory = "state/";

std::atomic<GfImageCacheManager*> g_instance { nullptr };
std::mutex g_instanceMutex;

// The probes are replaceable so that sizing can run on made-up numbers; the setters put the real
// function back on null, so a load here never gives null.
std::atomic<GfImageCacheManager::MemoryProbe> g_memoryProbe { kvMemAvailableGet };
std::atomic<GfImageCacheManager::FlashProbe> g_flashProbe { kvFsInfoGet };

// May return null, which the callers here check before they use it.
PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

bool flashSwitchOn()
{
    return GfCacheSettings::get()->isNvCacheEnabled();
}

// Looks at the last four characters only: "lamp.JPG" gives ".jpg", but "lamp.jpeg" gives "jpeg",
// which matches none of the known endings. Names shorter than four characters give an empty
// string.
GfString lowerExtension(const GfString& name)
{
    if (name.size() < 4)
        return {};
    GfString ext = name.substr(name.size() - 4);
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can have with non-ASCII names.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

bool statFile(const GfString& path)
{
    KvFileInfo info;
    return kvFileStat(path.c_str(), &info) == 0;
}

// The answers of the file checks while a batch runs (FileCheckBatch).
struct FileChecks {
    std::mutex mutex;
    // How many batches are open; while it is 0, nothing is looked up or remembered.
    int batches = 0;
    std::map<GfString, bool> known;
    // Image names to the key their search for a file found (0: none).
    std::map<GfString, int32_t, std::less<>> searched;
};

// One set of answers for the whole program, shared by every thread that checks files while a batch
// is open.
FileChecks& fileChecks()
{
    static FileChecks checks;
    return checks;
}

} // namespace

// The constructor runs with g_instanceMutex held, so nothing it calls may come back to
// getInstance: that thread would wait for itself.
GfImageCacheManager* GfImageCacheManager::getInstance()
{
    if (GfImageCacheManager* m = g_instance.load())
        return m;
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance.load())
        g_instance.store(new GfImageCacheManager);
    return g_instance.load();
}

// Pointers from getInstance are dead after this. A later getInstance builds a new manager, with
// new keys and empty caches.
void GfImageCacheManager::deleteInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    delete g_instance.exchange(nullptr);
}

// Returns the probe that was set before, so that a caller can put it back afterwards.
GfImageCacheManager::MemoryProbe GfImageCacheManager::setMemoryProbe(MemoryProbe probe)
{
    return g_memoryProbe.exchange(probe ? probe : kvMemAvailableGet);
}

GfImageCacheManager::FlashProbe GfImageCacheManager::setFlashProbe(FlashProbe probe)
{
    return g_flashProbe.exchange(probe ? probe : kvFsInfoGet);
}

bool GfImageCacheManager::imageCacheCapability()
{
    PHAL* p = platform();
    return p && p->imageCacheCapability();
}

GfImageCacheManager::GfImageCacheManager()
    : m_imageMutex(makeKvMutex())
    , m_stateMutex(makeKvMutex())
    , m_colorizedMutex(makeKvMutex())
    , m_borderMutex(makeKvMutex())
{
    m_cacheDir = GfString(GfImage::cacheRootDirectory()) + "/cache/";
    bool flash = imageCacheCapability();
    // Flash files of an earlier run are never reused: their images are gone.
    if (flash)
        deleteCacheDirectory(m_cacheDir);

    m_nvCacheLimit = calculateMaxCacheSizeLimit();
    GfCacheSettings* settings = GfCacheSettings::get();
    // Settings hold the size in MiB. The product is made in 64 bits, since 4096 MiB and more do
    // not fit in 32.
    uint64_t wanted = uint64_t(settings->getNvCacheSize()) * c_mib;
    uint32_t max = static_cast<uint32_t>(std::min<uint64_t>(wanted, std::numeric_limits<uint32_t>::max()));
    if (m_nvCacheLimit < wanted) {
        Logger::Instance()->Log(LogCat::Cache, LogLevel::Warn,
            "GfImageCacheManager CTOR: NV Cache max [%lu] > limit [%lu]: setting to [%lu]",
            static_cast<unsigned long>(wanted), static_cast<unsigned long>(m_nvCacheLimit),
            static_cast<unsigned long>(m_nvCacheLimit));
        max = m_nvCacheLimit;
        // The settings take whole MiB, rounded down: a limit of 10.5 MiB is stored as 10, while
        // the budget of this run still gets the full 10.5 MiB.
        settings->setNvCacheSize(max >> 20);
        settings->updateLocalFile();
    }
    m_nvBudget.setMax(max);

    // Both this cache and the state cache get a pointer to m_nvBudget, so their flash files count
    // against one common maximum.
    m_imageCache
        = std::make_unique<GfCacheRam<GfImage>>(c_imageLimit, GfString(c_nameImage), &m_nvBudget, flash, m_cacheDir);
    // The state level's files go to a directory of their own: state keys are
    // the callers' numbers and would otherwise share files with image keys.
    m_stateCache = std::make_unique<GfCacheRam<GfImage>>(
        c_stateLimit, GfString(c_nameState), &m_nvBudget, flash, m_cacheDir + c_stateSubdirectory);
    // Colorized pictures have no flash level: no budget, no directory, and an evicted one has to
    // be made again.
    m_colorizedCache
        = std::make_unique<GfCacheRam<GfImage>>(c_colorizedLimit, GfString(c_nameColored), nullptr, false, GfString());
    m_borderCache = std::make_unique<GfCache<BorderData>>(c_borderLimit, GfString(c_nameBorder));
}

// The caches go here, in reverse order of their making, while the flash budget that two of them
// point to still exists.
GfImageCacheManager::~GfImageCacheManager()
{
    m_borderCache.reset();
    m_colorizedCache.reset();
    m_stateCache.reset();
    m_imageCache.reset();
}

void GfImageCacheManager::takeImageMutex()
{
    kvMutexLock(m_imageMutex.get(), -1, __FILE__, __LINE__, "void GfImageCacheManager::takeImageMutex()", "");
}

void GfImageCacheManager::takeStateMutex()
{
    kvMutexLock(m_stateMutex.get(), -1, __FILE__, __LINE__, "void GfImageCacheManager::takeStateMutex()", "");
}

void GfImageCacheManager::takeColorizedMutex()
{
    kvMutexLock(m_colorizedMutex.get(), -1, __FILE__, __LINE__, "void GfImageCacheManager::takeColorizedMutex()", "");
}

void GfImageCacheManager::takeBorderMutex()
{
    kvMutexLock(m_borderMutex.get(), -1, __FILE__, __LINE__, "void GfImageCacheManager::takeBorderMutex()", "");
}

// Sizing and the flash budget.

int32_t GfImageCacheManager::gpuCacheBudget(uint64_t gpuMemoryBytes)
{
    if (gpuMemoryBytes == 0)
        return 0;
    uint64_t budget = gpuMemoryBytes - gpuMemoryBytes / 5;
    return static_cast<int32_t>(std::min<uint64_t>(budget, c_maxGpuBudget));
}

// What the caches hold now is added back, because it is theirs to use again. With 100 MiB
// available, a ramdisk of 10 MiB and 6 MiB in the caches the result is 100 - 4 - 10 + 6 = 92 MiB.
// It can be negative when memory is short.
int32_t GfImageCacheManager::getAvailableMemory()
{
    uint64_t inUse = uint64_t(m_imageCache->getCurSize()) + m_stateCache->getCurSize() + m_colorizedCache->getCurSize()
        + m_borderCache->getCurSize();
    uint64_t avail = g_memoryProbe.load()();
    PHAL* p = platform();
    int64_t ramdisk = p ? p->getRamdiskSize() : 0;
    // In 64 bits and then held within the 32-bit result: a host with gigabytes
    // free must not wrap into a negative budget.
    int64_t result = int64_t(avail) - c_memoryReserve - ramdisk + int64_t(inUse);
    result = std::clamp<int64_t>(result, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    Logger* log = Logger::Instance();
    log->Log(LogCat::Memory, LogLevel::Info,
        "Memory:  total=%lukB  free=%lukB  available(incl. ramdisk)=%lukB ramdisk=%lukB",
        static_cast<unsigned long>(kvMemTotalGet() / 1024), static_cast<unsigned long>(kvMemFreeGet() / 1024),
        static_cast<unsigned long>(avail / 1024), static_cast<unsigned long>(ramdisk / 1024));
    log->Log(LogCat::Memory, LogLevel::Info,
        "Memory:  used by p7 cache=%lukB  minimum free=%lukB AVAILABLE FOR CACHING=%lukB",
        static_cast<unsigned long>(inUse / 1024), static_cast<unsigned long>(c_memoryReserve / 1024),
        static_cast<unsigned long>(static_cast<uint32_t>(result) / 1024));
    return static_cast<int32_t>(result);
}

// A budget of zero or less means "measure it". The image share is used twice, for the image and
// the state cache, so the parts add up to the whole: 35 + 35 + 10 + 20 percent. Of 100 MiB they
// get 35, 35, 10 and 20 MiB.
void GfImageCacheManager::sizeCaches(int32_t budget)
{
    if (budget <= 0)
        budget = getAvailableMemory();
    uint32_t image;
    uint32_t colorized;
    uint32_t border;
    // Below 1 MiB, and also when the measured memory is negative, the caches get the shares of
    // exactly 1 MiB, so that they never shrink to nothing.
    if (budget < int32_t(c_mib)) {
        image = 367001;
        colorized = 104857;
        border = 209715;
    } else {
        float b = static_cast<float>(static_cast<uint32_t>(budget));
        image = static_cast<uint32_t>(b * 0.35f);
        colorized = static_cast<uint32_t>(b * 0.1f);
        border = static_cast<uint32_t>(b * 0.2f);
    }
    Logger* log = Logger::Instance();
    auto resize = [log](const char* format, auto* cache, uint32_t bytes) {
        log->Log(LogCat::Cache, LogLevel::Info, format, static_cast<int>(cache->getMaxSize() / 1024),
            static_cast<int>(bytes / 1024));
        cache->setMaxSize(bytes);
    };
    {
        ImageLock held(*this);
        resize("GfImageCacheManager  Sizing Image Cache:       old %5d kB: new %5d kB", m_imageCache.get(), image);
    }
    {
        StateLock held(*this);
        resize("GfImageCacheManager  Sizing State Cache:       old %5d kB: new %5d kB", m_stateCache.get(), image);
    }
    {
        ColorizedLock held(*this);
        resize(
            "GfImageCacheManager  Sizing Colororized Cache: old %5d kB: new %5d kB", m_colorizedCache.get(), colorized);
    }
    BorderLock held(*this);
    resize("GfImageCacheManager  Sizing Border Cache: old %5d kB: new %5d kB", m_borderCache.get(), border);
}

// Free space less 5 % of the total; info[1] is the block size, info[2] the total and info[3] the
// free blocks. With 4096, 25600 and 5120 the reserve is 5 MiB of 100, the free space 20 MiB and
// the limit 15 MiB. When less than the reserve is free the limit is 0 instead of wrapping.
uint32_t GfImageCacheManager::flashLimitFrom(const uint32_t info[4])
{
    // In 64 bits: the 5 % of a host's disk need more than 32.
    const uint64_t reserve = static_cast<uint64_t>(static_cast<float>(info[2]) * 0.05f * static_cast<float>(info[1]));
    const uint64_t free = uint64_t(info[3]) * info[1];
    const uint64_t limit = free > reserve ? free - reserve : 0;
    return static_cast<uint32_t>(std::min<uint64_t>(limit, std::numeric_limits<uint32_t>::max()));
}

uint32_t GfImageCacheManager::calculateMaxCacheSizeLimit()
{
    uint32_t info[4] = {};
    if (g_flashProbe.load()(GfImage::cacheRootDirectory(), info) != 0) {
        Logger::Instance()->Log(LogCat::Cache, LogLevel::Error,
            "GfImageCacheManager::calculateMaxCacheSizeLimit Cannot get size of flash; setting max cache size to "
            "default [%d]",
            static_cast<int>(c_defaultFlashLimit));
        return c_defaultFlashLimit;
    }
    return flashLimitFrom(info);
}

// The budget is set directly only when neither cache has a flash level; otherwise the levels are
// told, each under the lock of its own cache.
void GfImageCacheManager::setNvCacheSize(uint32_t bytes)
{
    GfCacheNv<GfImage>* state = m_stateCache->getBackup();
    GfCacheNv<GfImage>* image = m_imageCache->getBackup();
    if (state) {
        StateLock held(*this);
        state->setMaxSize(bytes);
    }
    if (image) {
        ImageLock held(*this);
        image->setMaxSize(bytes);
    }
    if (!state && !image)
        m_nvBudget.setMax(bytes);
}

// The image cache.

int32_t GfImageCacheManager::allocateImageKey()
{
    for (;;) {
        int32_t key = m_nextImageKey;
        // Added as unsigned, because signed overflow is undefined: after 2147483647 the keys go on
        // at -2147483648 and count up towards 0.
        m_nextImageKey = static_cast<int32_t>(static_cast<uint32_t>(m_nextImageKey) + 1);
        if (key == 0) {
            // The counter wrapped. 0 means "no file", and a key still naming a
            // file must not be given to another: both are passed over.
            Logger::Instance()->Log(LogCat::Cache, LogLevel::Warn, "GfImageCacheManager::insertImageFile Key=0");
            continue;
        }
        if (m_imageNames.find(key) == m_imageNames.end())
            return key;
    }
}

// The same name gets the same key each time. Both maps are written together under the lock, since
// cachedOrLoaded needs the way back from key to name. Removing a picture leaves its name and key
// registered.
int32_t GfImageCacheManager::registerImageName(const GfString& name)
{
    ImageLock held(*this);
    auto it = m_imageKeys.find(name);
    if (it != m_imageKeys.end())
        return it->second;
    const int32_t key = allocateImageKey();
    m_imageKeys[name] = key;
    m_imageNames[key] = name;
    return key;
}

void GfImageCacheManager::setNextImageKey(int32_t key)
{
    ImageLock held(*this);
    m_nextImageKey = key;
}

// Batches may overlap or nest; the answers are kept until the last one ends. Meanwhile a file that
// appears or vanishes keeps its first remembered answer, so batches should be short.
void GfImageCacheManager::beginFileChecks()
{
    FileChecks& checks = fileChecks();
    std::lock_guard<std::mutex> lock(checks.mutex);
    ++checks.batches;
}

void GfImageCacheManager::endFileChecks()
{
    FileChecks& checks = fileChecks();
    std::lock_guard<std::mutex> lock(checks.mutex);
    // An end without a begin is ignored, so the count cannot fall below zero.
    if (checks.batches > 0 && --checks.batches == 0) {
        checks.known.clear();
        checks.searched.clear();
    }
}

// True means the search was already made in this batch, even if it found nothing: key is then 0.
// On false key is left as it was.
bool GfImageCacheManager::searchedBefore(const GfString& name, int32_t& key)
{
    FileChecks& checks = fileChecks();
    std::lock_guard<std::mutex> lock(checks.mutex);
    if (checks.batches == 0)
        return false;
    auto it = checks.searched.find(name);
    if (it == checks.searched.end())
        return false;
    key = it->second;
    return true;
}

void GfImageCacheManager::rememberSearch(const GfString& name, int32_t key)
{
    FileChecks& checks = fileChecks();
    std::lock_guard<std::mutex> lock(checks.mutex);
    // emplace keeps an answer that is already there, so the first search of a batch decides.
    if (checks.batches > 0)
        checks.searched.emplace(name, key);
}

bool GfImageCacheManager::fileThere(const GfString& path)
{
    FileChecks& checks = fileChecks();
    {
        std::lock_guard<std::mutex> lock(checks.mutex);
        if (checks.batches > 0) {
            auto it = checks.known.find(path);
            if (it != checks.known.end())
                return it->second;
        }
    }
    // The file system is asked with the mutex free, so that slow storage does not hold up other
    // threads. Two threads may ask for the same path at once; that costs only a second look.
    const bool there = statFile(path);
    std::lock_guard<std::mutex> lock(checks.mutex);
    // Checked again because the last batch may have ended during the file access; storing the
    // answer then would leave it stale for the next batch.
    if (checks.batches > 0)
        checks.known[path] = there;
    return there;
}

// Returns 0 when verify is set and no file is found. "lamp.bmp" loses its ending, and "lamp",
// "lamp.jpg" and "lamp.png" are tried in that order; the key is registered under the name that
// exists. Without verify the name is registered as given, less a ".bmp".
int32_t GfImageCacheManager::insertImageFile(const GfString& fileName, bool verify)
{
    GfString ext = lowerExtension(fileName);
    GfString name = fileName;
    if (ext == ".bmp")
        name.resize(name.size() - 4);
    if (verify && !fileThere(name)) {
        // A name that already asks for one of the two formats is not searched under another
        // ending.
        if (ext == ".jpg" || ext == ".png")
            return 0;
        if (fileThere(name + ".jpg"))
            name += ".jpg";
        else if (fileThere(name + ".png"))
            name += ".png";
        else
            return 0;
    }
    return registerImageName(name);
}

// A null image only registers the name. Otherwise the image is put in the cache under that key and
// replaces a different one held there.
int32_t GfImageCacheManager::getImageKey(const GfString& name, GfImage* image)
{
    int32_t key = registerImageName(name);
    if (image)
        insertImage(key, image);
    return key;
}

// For pictures that exist only in memory: the mark keeps cachedOrLoaded from opening the name as a
// file once the picture has been evicted.
int32_t GfImageCacheManager::getMemoryImageKey(const GfString& name)
{
    ImageLock held(*this);
    // registerImageName takes the image lock again while it is held here, so this mutex must allow
    // its owner to lock it repeatedly.
    const int32_t key = registerImageName(name);
    m_memoryKeys[key] = true;
    return key;
}

// A different picture under the key is removed before the new one goes in. Returns false for a
// null image or when the cache refuses it.
bool GfImageCacheManager::insertImage(int32_t key, GfImage* image)
{
    if (!image)
        return false;
    ImageLock held(*this);
    // The same image inserted again is only refreshed, never deleted first.
    if (!m_imageCache->holds(key, image))
        m_imageCache->remove(key);
    bool inserted = m_imageCache->insert(key, image, image->getCacheSize(), 0);
    if (!inserted)
        Logger::Instance()->Log(LogCat::Cache, LogLevel::Fatal, "Cache insert Image FAILED!! size=%d",
            static_cast<int>(image->getCacheSize()));
    return inserted;
}

// The image lock outlives the call when there is an image: its caller gives
// it with releaseImageMutex.
GfImage* GfImageCacheManager::getImage(int32_t key)
{
    takeImageMutex();
    GfImage* image = cachedOrLoaded(key);
    if (!image) {
        giveImageMutex();
        return nullptr;
    }
    // Done while the lock is still held, so the picture cannot be evicted between finding it and
    // preparing it.
    image->prepare(false);
    return image;
}

// Needs the image lock held by the caller. Returns null for an unknown key, for a memory picture
// no longer in the cache, and for a file that cannot be decoded.
GfImage* GfImageCacheManager::cachedOrLoaded(int32_t key)
{
    if (GfImage* image = m_imageCache->find(key))
        return image;
    auto it = m_imageNames.find(key);
    if (it == m_imageNames.end() || m_memoryKeys.count(key) != 0)
        return nullptr;
    GfString fileName = it->second;
    Logger* log = Logger::Instance();
    // The stamp is taken before decoding: if the file is replaced meanwhile, the failure is
    // remembered for the old stamp and the new file gets its try.
    const GfFailedImages::Stamp stamp = GfFailedImages::of(fileName);
    // Without this check a broken file would be decoded again at every request for it.
    if (m_failedImages.failedAsIs(key, stamp)) {
        log->Log(LogCat::Cache, LogLevel::Diag, "GfImageCacheManager::getImage %s did not decode and is unchanged",
            fileName.c_str());
        return nullptr;
    }
    log->Log(LogCat::Cache, LogLevel::Diag, "GfImageCacheManager::getImage caching %s", fileName.c_str());
    GfImage* image = GfImage::getFactory()->create(fileName);
    if (!image) {
        log->Log(
            LogCat::Cache, LogLevel::Warn, "GfImageCacheManager::getImage allocation FAILED for %s", fileName.c_str());
        return nullptr;
    }
    // An object without pixels means the file did not decode. Only this failure is remembered;
    // when create returns null above, the next request tries again.
    if (!image->hasPixels()) {
        delete image;
        m_failedImages.remember(key, stamp);
        return nullptr;
    }
    m_failedImages.forget(key);
    log->Log(LogCat::Cache, LogLevel::Diag, "GfImageCacheManager::getImage cache of %s complete", fileName.c_str());
    // A RAM level always takes an object (one as large as the whole cache
    // empties it), so the image is the cache's from here on.
    insertImage(key, image);
    return image;
}

// Takes the pointer getImage returned. On null getImage has already given the lock, so giving it
// here again would be one too many.
void GfImageCacheManager::releaseImageMutex(const void* flag)
{
    if (flag)
        giveImageMutex();
}

bool GfImageCacheManager::removeImage(int32_t key)
{
    ImageLock held(*this);
    // Forgetting the failure too means the next getImage tries the file again even if it is
    // unchanged.
    m_failedImages.forget(key);
    bool removed = m_imageCache->remove(key);
    return removed;
}

// The name must be the one registered: a picture found as "lamp.png" is not removed by asking for
// "lamp".
bool GfImageCacheManager::removeImageFile(const GfString& fileName)
{
    ImageLock held(*this);
    auto it = m_imageKeys.find(fileName);
    if (it != m_imageKeys.end())
        m_failedImages.forget(it->second);
    bool removed = it != m_imageKeys.end() && m_imageCache->remove(it->second);
    return removed;
}

// The state cache.

bool GfImageCacheManager::insertStateImage(int32_t key, GfImage* image)
{
    if (!image)
        return false;
    StateLock held(*this);
    bool inserted = m_stateCache->insert(key, image, image->getCacheSize(), 0);
    if (!inserted)
        Logger::Instance()->Log(LogCat::Cache, LogLevel::Fatal, "Cache insert State FAILED!! size=%d",
            static_cast<int>(image->getCacheSize()));
    return inserted;
}

GfImage* GfImageCacheManager::getStateImage(int32_t key)
{
    StateLock held(*this);
    GfImage* image = m_stateCache->find(key);
    return image;
}

bool GfImageCacheManager::removeStateImage(int32_t key)
{
    StateLock held(*this);
    bool removed = m_stateCache->remove(key);
    return removed;
}

// The colorized cache.

template <class Ids> void GfImageCacheManager::checkIds(Ids& ids, int32_t& next)
{
    if (next <= c_maxId)
        return;
    ids.clear();
    next = 1;
    m_colorizedCache->clear();
}

// Gives a new value the next free id. Ids start at 1, because knownId uses 0 for "not there".
template <class Ids, class K> int32_t GfImageCacheManager::idOf(Ids& ids, const K& value, int32_t& next)
{
    auto it = ids.find(value);
    if (it != ids.end())
        return it->second;
    int32_t id = next++;
    ids[value] = id;
    return id;
}

// Lookups come here and not to idOf, so that asking for a picture never inserted does not use up
// an id.
template <class Ids, class K> int32_t GfImageCacheManager::knownId(const Ids& ids, const K& value)
{
    auto it = ids.find(value);
    return it == ids.end() ? 0 : it->second;
}

bool GfImageCacheManager::insertColorized(int32_t key, GfImage* image, const char* failure)
{
    bool inserted = image && m_colorizedCache->insert(key, image, image->getCacheSize(), 0);
    if (!inserted)
        Logger::Instance()->Log(
            LogCat::Cache, LogLevel::Fatal, failure, static_cast<int>(image ? image->getCacheSize() : 0));
    return inserted;
}

namespace {

// The colorized keys: fields ORed without masking, as the ids stay small.
int32_t borderKey(int32_t colour, int32_t name, uint32_t kind)
{
    return static_cast<int32_t>((uint32_t(colour) << 13) | (uint32_t(name) << 5) | kind);
}

// Length, name and colour follow the kind at bits 5, 13 and 21: colour 1, name 2, length 3 and
// kind 4 give 2097152 + 16384 + 96 + 4 = 2113636.
int32_t sliderKey(int32_t colour, int32_t name, int32_t length, uint32_t kind)
{
    return static_cast<int32_t>((uint32_t(colour) << 21) | (uint32_t(name) << 13) | (uint32_t(length) << 5) | kind);
}

} // namespace

bool GfImageCacheManager::insertBorderImage(const GfString& name, int32_t colour, uint32_t kind, GfImage* image)
{
    ColorizedLock held(*this);
    // Both tables are checked before either id is fetched; a clear between the two would leave the
    // first id naming something else.
    checkIds(m_borderImageNameIds, m_nextBorderImageNameId);
    checkIds(m_borderImageColorIds, m_nextBorderImageColorId);
    int32_t nameId = idOf(m_borderImageNameIds, name, m_nextBorderImageNameId);
    int32_t colourId = idOf(m_borderImageColorIds, colour, m_nextBorderImageColorId);
    bool inserted = insertColorized(borderKey(colourId, nameId, kind), image, "Cache insert Border FAILED!! size=%d");
    return inserted;
}

GfImage* GfImageCacheManager::getBorderImage(const GfString& name, int32_t colour, uint32_t kind)
{
    ColorizedLock held(*this);
    int32_t nameId = knownId(m_borderImageNameIds, name);
    int32_t colourId = knownId(m_borderImageColorIds, colour);
    // If either id is 0 the picture was never inserted, and a key made from it would mean nothing.
    GfImage* image = nameId && colourId ? m_colorizedCache->find(borderKey(colourId, nameId, kind)) : nullptr;
    return image;
}

bool GfImageCacheManager::insertSliderImage(
    const GfString& name, int32_t colour, int32_t length, uint32_t kind, GfImage* image)
{
    ColorizedLock held(*this);
    checkIds(m_sliderNameIds, m_nextSliderNameId);
    checkIds(m_sliderColorIds, m_nextSliderColorId);
    checkIds(m_sliderLengthIds, m_nextSliderLengthId);
    int32_t nameId = idOf(m_sliderNameIds, name, m_nextSliderNameId);
    int32_t colourId = idOf(m_sliderColorIds, colour, m_nextSliderColorId);
    int32_t lengthId = idOf(m_sliderLengthIds, length, m_nextSliderLengthId);
    bool inserted
        = insertColorized(sliderKey(colourId, nameId, lengthId, kind), image, "Cache insert Slider FAILED!! size=%d");
    return inserted;
}

GfImage* GfImageCacheManager::getSliderImage(const GfString& name, int32_t colour, int32_t length, uint32_t kind)
{
    ColorizedLock held(*this);
    int32_t nameId = knownId(m_sliderNameIds, name);
    int32_t colourId = knownId(m_sliderColorIds, colour);
    int32_t lengthId = knownId(m_sliderLengthIds, length);
    GfImage* image = nameId && colourId && lengthId
        ? m_colorizedCache->find(sliderKey(colourId, nameId, lengthId, kind))
        : nullptr;
    return image;
}

// The border data cache.

bool GfImageCacheManager::insertBorderData(const GfString& name, BorderData* data)
{
    BorderLock held(*this);
    // The same restart as in checkIds, but here the border data cache has to be emptied, as its
    // keys are these ids themselves.
    if (m_nextBorderKey > c_maxId) {
        m_borderKeys.clear();
        m_borderCache->clear();
        m_nextBorderKey = 1;
    }
    // The name gets its key even when data is null and nothing is stored.
    int32_t key = idOf(m_borderKeys, name, m_nextBorderKey);
    if (!data)
        return false;
    uint32_t size = BorderData::getSize(data);
    bool inserted = m_borderCache->insert(key, data, size, data->m_group);
    if (!inserted)
        Logger::Instance()->Log(
            LogCat::Cache, LogLevel::Fatal, "Cache insert BorderData FAILED!! size=%d", static_cast<int>(size));
    return inserted;
}

BorderData* GfImageCacheManager::getBorderData(const GfString& name)
{
    BorderLock held(*this);
    int32_t key = knownId(m_borderKeys, name);
    BorderData* data = key ? m_borderCache->find(key) : nullptr;
    return data;
}

// The bitmaps are shared before the border lock goes: from then on no insert,
// eviction or purge can free them under the caller.
std::shared_ptr<const BorderBitmaps> GfImageCacheManager::shareBorderData(const GfString& name)
{
    BorderLock held(*this);
    int32_t key = knownId(m_borderKeys, name);
    BorderData* data = key ? m_borderCache->find(key) : nullptr;
    std::shared_ptr<const BorderBitmaps> bitmaps = data ? data->share() : nullptr;
    return bitmaps;
}

// Maintenance.

void GfImageCacheManager::purgeCache(int mask)
{
    Logger* log = Logger::Instance();
    if (mask & c_purgeImageNv) {
        log->Log(LogCat::Cache, LogLevel::Diag, "GfImageCacheManager::purgeCache purging image NV cache...");
        GfCacheNv<GfImage>* nv = m_imageCache->getBackup();
        if (nv) {
            ImageLock held(*this);
            nv->clear();
        }
        // The directory is deleted even when the image cache has no flash level, so that files
        // left lying there go too.
        if (imageCacheCapability() && flashSwitchOn()) {
            deleteCacheDirectory(m_cacheDir);
            if (nv)
                nv->createNvDirectory();
            // The state level's directory lies inside and went with it; its
            // images there have lost their files, new ones need the place.
            if (GfCacheNv<GfImage>* state = m_stateCache->getBackup())
                state->createNvDirectory();
        }
    }
    if (mask & c_purgeImageRam) {
        log->Log(LogCat::Cache, LogLevel::Diag, "GfImageCacheManager::purgeCache purging image RAM cache...");
        ImageLock held(*this);
        m_imageCache->clear();
        // With the failures forgotten as well, every file is decoded afresh at its next request.
        m_failedImages.clear();
    }
    if (mask & c_purgeState) {
        log->Log(LogCat::Cache, LogLevel::Diag, "GfImageCacheManager::purgeCache purging State cache...");
        StateLock held(*this);
        if (GfCacheNv<GfImage>* nv = m_stateCache->getBackup())
            nv->clear();
        m_stateCache->clear();
    }
}

// Success is judged by whether the directory is gone, not by the number of files removed, which is
// 0 for a directory that was already empty or absent.
void GfImageCacheManager::deleteCacheDirectory(const GfString& dir)
{
    int removed = KvSystemStream::removeAll(dir.c_str());
    if (KvSystemStream::fileExists(dir.c_str()))
        Logger::Instance()->Log(LogCat::Cache, LogLevel::Warn,
            "GfImageCacheManager::deleteCacheDirectory [%s] FAILED!! numFilesRemoved=%d", dir.c_str(), removed);
    else
        Logger::Instance()->Log(LogCat::Cache, LogLevel::Diag,
            "GfImageCacheManager::deleteCacheDirectory [%s] sucessfully deleted %d files...", dir.c_str(), removed);
}

void GfImageCacheManager::dumpCache(int mask, int fd)
{
    if (mask & c_dumpImageRam)
        m_imageCache->dump(fd);
    if ((mask & c_dumpImageNv) && m_imageCache->getBackup())
        m_imageCache->getBackup()->dump(fd);
    if (mask & c_dumpStateRam)
        m_stateCache->dump(fd);
    if ((mask & c_dumpStateNv) && m_stateCache->getBackup())
        m_stateCache->getBackup()->dump(fd);
    if (mask & c_dumpColorized)
        m_colorizedCache->dump(fd);
    if (mask & c_dumpBorder)
        m_borderCache->dump(fd);
}

void GfImageCacheManager::showCacheStatistics()
{
    // Called for the memory lines it logs; the result is not needed here.
    getAvailableMemory();
    m_imageCache->printStatistics();
    m_stateCache->printStatistics();
    m_colorizedCache->printStatistics();
    m_borderCache->printStatistics();
}
