// The owner of every image the panel keeps for reuse, in four caches:
//
//   "Regular Image"   (GfCacheRam, flash level when the platform can): the
//                     project's bitmaps, by the key of their file name;
//   "State Image"     (GfCacheRam, flash level likewise): rendered button
//                     states, by the caller's own key;
//   "Colorized Image" (GfCacheRam, never on flash): border and slider images
//                     in a colour, by keys built from small ids of their name,
//                     colour and length;
//   "Border Data"     (GfCache): scaled border sets, by border name.
//
// It sizes the RAM limits from the memory the system can spare (or from a GPU
// memory budget), keeps the flash budget both flash levels share, maps names
// to keys, and hands images out under its own locks: an image from getImage
// stays valid while its caller holds the image lock, which getImage returns
// held; the caller gives it back with releaseImageMutex.
//
// Lock order, never reversed: one of the manager's cache locks (image, state,
// colorized, border; never two at once), then that cache's data lock, then its
// flash level's, then the flash budget's. All are recursive. The directory
// removal of a purge (a command run by the system-call helper) happens outside
// the cache locks.
#pragma once

#include "base/GfString.h"
#include "graphics/BorderData.h"
#include "graphics/GfCacheBudget.h"
#include "graphics/GfCacheRam.h"
#include "graphics/GfFailedImages.h"
#include "graphics/GfImage.h"
#include "kv/KvHeld.h"
#include "kv/KvLockPtr.h"
#include "kv/KvMutex.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class GfImageCacheManager {
public:
    // Byte limits at construction, before the first sizing.
    static constexpr uint32_t c_imageLimit = 12 * 1024 * 1024;
    static constexpr uint32_t c_stateLimit = 2 * 1024 * 1024;
    static constexpr uint32_t c_colorizedLimit = 2 * 1024 * 1024;
    static constexpr uint32_t c_borderLimit = 1 * 1024 * 1024;
    // Ids of the colorized keys and border set keys restart beyond this.
    static constexpr int32_t c_maxId = 4094;

    // purgeCache masks.
    static constexpr int c_purgeImageNv = 1;
    static constexpr int c_purgeImageRam = 2;
    static constexpr int c_purgeState = 4;
    // dumpCache masks.
    static constexpr int c_dumpImageRam = 1;
    static constexpr int c_dumpImageNv = 2;
    static constexpr int c_dumpStateRam = 4;
    static constexpr int c_dumpStateNv = 8;
    static constexpr int c_dumpColorized = 16;
    static constexpr int c_dumpBorder = 32;

    // Made on the first call (start-up's sizing, before the project loads).
    static GfImageCacheManager* getInstance();
    static void deleteInstance();

    virtual ~GfImageCacheManager();
    GfImageCacheManager(const GfImageCacheManager&) = delete;
    GfImageCacheManager& operator=(const GfImageCacheManager&) = delete;

    // The four RAM limits from budget bytes, or from getAvailableMemory when
    // budget is 0 or less; a cache above its new limit evicts at once.
    void sizeCaches(int32_t budget);
    // The start-up budget from the GPU memory on the kernel command line: the
    // smaller of that memory less a fifth and 128 MiB; 0 without one.
    static int32_t gpuCacheBudget(uint64_t gpuMemoryBytes);
    // Bytes the RAM caches may use: the available memory less a 4 MiB reserve
    // and the ramdisk, plus what the caches hold already.
    int32_t getAvailableMemory();
    // Flash bytes the file system of the cache root allows.
    uint32_t calculateMaxCacheSizeLimit();
    // The same from kvFsInfoGet's figures {0, block size, blocks, available}:
    // the free bytes less a reserve of 5 % of the file system, at most what
    // 32 bits hold.
    static uint32_t flashLimitFrom(const uint32_t info[4]);
    void setNvCacheSize(uint32_t bytes);

    // Image cache: bitmaps by file name.
    int32_t insertImageFile(const GfString& fileName, bool verify);
    // While a project loads, each image file is looked for once: the
    // answers are kept from the first batch's start to the last one's end,
    // and files that come later (a transfer, a refresh) are looked for anew.
    class FileCheckBatch {
    public:
        FileCheckBatch() { GfImageCacheManager::beginFileChecks(); }
        ~FileCheckBatch() { GfImageCacheManager::endFileChecks(); }
        FileCheckBatch(const FileCheckBatch&) = delete;
        FileCheckBatch& operator=(const FileCheckBatch&) = delete;
    };
    // Static: a load may run before the cache manager exists, and must not
    // make it.
    static void beginFileChecks();
    static void endFileChecks();
    // Whether the file is there (once per batch while one runs).
    static bool fileThere(const GfString& path);
    // While a batch runs, the outcome of a search for an image name's file
    // (the key found, 0 for none), so that each name is searched for once:
    // false when the name was not searched for in this batch.
    static bool searchedBefore(const GfString& name, int32_t& key);
    static void rememberSearch(const GfString& name, int32_t key);
    int32_t getImageKey(const GfString& name, GfImage* image);
    // The key of an image that only ever comes from memory (a dynamic image
    // named after its location): while none is cached, getImage answers
    // null and never opens a file of that name.
    int32_t getMemoryImageKey(const GfString& name);
    bool insertImage(int32_t key, GfImage* image);
    // Returns with the image lock held when the result is not null.
    GfImage* getImage(int32_t key);
    void releaseImageMutex(const void* flag);
    bool removeImage(int32_t key);
    bool removeImageFile(const GfString& fileName);

    // State cache: rendered states by the caller's key.
    bool insertStateImage(int32_t key, GfImage* image);
    GfImage* getStateImage(int32_t key);
    bool removeStateImage(int32_t key);

    // Colorized cache.
    bool insertBorderImage(const GfString& name, int32_t colour, uint32_t kind, GfImage* image);
    GfImage* getBorderImage(const GfString& name, int32_t colour, uint32_t kind);
    bool insertSliderImage(const GfString& name, int32_t colour, int32_t length, uint32_t kind, GfImage* image);
    GfImage* getSliderImage(const GfString& name, int32_t colour, int32_t length, uint32_t kind);

    // Border data cache. A second insert under a name replaces the first;
    // the pointer getBorderData returns is good only for a test of presence,
    // a drawing takes shareBorderData's bitmaps, which stay whole however the
    // cache changes meanwhile.
    bool insertBorderData(const GfString& name, BorderData* data);
    BorderData* getBorderData(const GfString& name);
    std::shared_ptr<const BorderBitmaps> shareBorderData(const GfString& name);

    void purgeCache(int mask);
    void dumpCache(int mask, int fd);
    void showCacheStatistics();
    void deleteCacheDirectory(const GfString& dir);

    // The memory figure getAvailableMemory reads (kvMemAvailableGet unless a
    // test puts its own in; null restores it). Returns the previous one.
    using MemoryProbe = uint64_t (*)();
    static MemoryProbe setMemoryProbe(MemoryProbe probe);
    // The file-system figures the flash limit is made from (kvFsInfoGet on
    // the cache's directory unless a test puts its own in, so that its limit
    // does not follow the host's disk; null restores it). Returns the
    // previous one.
    using FlashProbe = int (*)(const char* path, uint32_t out[4]);
    static FlashProbe setFlashProbe(FlashProbe probe);

    GfCacheRam<GfImage>* imageCache() const { return m_imageCache.get(); }
    GfCacheRam<GfImage>* stateCache() const { return m_stateCache.get(); }
    GfCacheRam<GfImage>* colorizedCache() const { return m_colorizedCache.get(); }
    GfCache<BorderData>* borderCache() const { return m_borderCache.get(); }
    const GfString& getCacheDir() const { return m_cacheDir; }
    uint32_t getNvCacheLimit() const { return m_nvCacheLimit; }
    uint32_t getNvCacheMax() const { return m_nvBudget.getMax(); }
    uint32_t getNvCacheUsed() const { return m_nvBudget.getUsed(); }
    void setNextImageKey(int32_t key);

private:
    GfImageCacheManager();

    void takeImageMutex();
    void takeStateMutex();
    void takeColorizedMutex();
    void takeBorderMutex();
    void giveImageMutex() { kvMutexUnlock(m_imageMutex.get()); }
    void giveStateMutex() { kvMutexUnlock(m_stateMutex.get()); }
    void giveColorizedMutex() { kvMutexUnlock(m_colorizedMutex.get()); }
    void giveBorderMutex() { kvMutexUnlock(m_borderMutex.get()); }
    // Each cache lock held for one scope.
    using ImageLock = KvHeld<&GfImageCacheManager::takeImageMutex, &GfImageCacheManager::giveImageMutex>;
    using StateLock = KvHeld<&GfImageCacheManager::takeStateMutex, &GfImageCacheManager::giveStateMutex>;
    using ColorizedLock = KvHeld<&GfImageCacheManager::takeColorizedMutex, &GfImageCacheManager::giveColorizedMutex>;
    using BorderLock = KvHeld<&GfImageCacheManager::takeBorderMutex, &GfImageCacheManager::giveBorderMutex>;

    // getImage's look-up under the image lock: the cached image, else the
    // file's, loaded and inserted; null when there is none, or when the file
    // did not decode before and has not changed since.
    GfImage* cachedOrLoaded(int32_t key);

    // Registers name under m_imageMutex; its key.
    int32_t registerImageName(const GfString& name);
    // The next image key that is neither 0 nor in use.
    int32_t allocateImageKey();
    bool insertColorized(int32_t key, GfImage* image, const char* failure);
    // Empties map, restarts its counter and clears the colorized cache when
    // the counter has passed c_maxId.
    template <class Ids> void checkIds(Ids& ids, int32_t& next);
    template <class Ids, class K> int32_t idOf(Ids& ids, const K& value, int32_t& next);
    template <class Ids, class K> static int32_t knownId(const Ids& ids, const K& value);
    static bool imageCacheCapability();

    GfString m_cacheDir;
    uint32_t m_nvCacheLimit = 0;
    GfCacheBudget m_nvBudget;
    KvMutexPtr m_imageMutex;
    KvMutexPtr m_stateMutex;
    KvMutexPtr m_colorizedMutex;
    KvMutexPtr m_borderMutex;
    std::unique_ptr<GfCacheRam<GfImage>> m_imageCache;
    std::unique_ptr<GfCacheRam<GfImage>> m_stateCache;
    std::unique_ptr<GfCacheRam<GfImage>> m_colorizedCache;
    std::unique_ptr<GfCache<BorderData>> m_borderCache;

    template <class K, class V> using Map = std::map<K, V, std::less<K>, GfAlloc<std::pair<const K, V>>>;
    Map<int32_t, GfString> m_imageNames;
    Map<GfString, int32_t> m_imageKeys;
    Map<int32_t, bool> m_memoryKeys;
    GfFailedImages m_failedImages; // under m_imageMutex
    int32_t m_nextImageKey = 1;
    Map<GfString, int32_t> m_borderKeys;
    int32_t m_nextBorderKey = 1;
    Map<GfString, int32_t> m_borderImageNameIds;
    Map<int32_t, int32_t> m_borderImageColorIds;
    int32_t m_nextBorderImageNameId = 1;
    int32_t m_nextBorderImageColorId = 1;
    Map<GfString, int32_t> m_sliderNameIds;
    Map<int32_t, int32_t> m_sliderColorIds;
    Map<int32_t, int32_t> m_sliderLengthIds;
    int32_t m_nextSliderNameId = 1;
    int32_t m_nextSliderLengthId = 1;
    int32_t m_nextSliderColorId = 1;
};

extern const char* const c_nameImage;
extern const char* const c_nameState;
extern const char* const c_nameColored;
extern const char* const c_nameBorder;
extern const char* const c_nameFont;
