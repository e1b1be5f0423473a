// The flash level of a two-level cache: objects that keep their description in
// RAM while their pixels live in one file each under m_directory. Its limit
// and fill are those of the flash budget it shares with the other flash levels
// (GfCacheBudget), so its own byte figures are not what it reports. Created
// and owned only by GfCacheRam.
#pragma once

#include "graphics/GfCache.h"
#include "graphics/GfCacheBudget.h"
#include "kv/kvDir.h"

#include <cerrno>
#include <cstring>

template <class TC> class GfCacheRam;

template <class TC> class GfCacheNv : public GfCache<TC> {
public:
    // The template's own limit is never read: the budget's applies.
    static constexpr uint32_t c_ownLimit = 8 * 1024 * 1024;

    GfCacheNv(const GfString& name, const GfString& directory, GfCacheBudget* budget)
        : GfCache<TC>(c_ownLimit, name)
        , m_directory(directory)
        , m_pBudget(budget)
    {
    }

    // Deleted here, not in the base destructor, so that the shared budget
    // loses the bytes of what goes.
    ~GfCacheNv() override { this->deleteAll(); }

    uint32_t getCurSize() const override { return m_pBudget->getUsed(); }
    uint32_t getMaxSize() const override { return m_pBudget->getMax(); }

    void setMaxSize(uint32_t bytes) override
    {
        DataLock lock(*this);
        m_pBudget->setMax(bytes);
        GfCache<TC>::setMaxSize(bytes);
    }

    void addCurSize(int64_t delta) override
    {
        DataLock lock(*this);
        GfCache<TC>::addCurSize(delta);
        m_pBudget->addUsed(delta);
    }

    // A directory that cannot be made leaves the flash budget at 0.
    void createNvDirectory()
    {
        Logger* log = Logger::Instance();
        const char* name = this->m_name.c_str();
        if (kvDirCreate(m_directory.c_str()) == 0) {
            log->Log(LogCat::Cache, LogLevel::Diag,
                "GfCacheNv<TC>::createNvDirectory() Created L2 cache dir [%s] for cache [%s]", m_directory.c_str(),
                name);
            return;
        }
        int error = errno;
        if (error == EEXIST) {
            log->Log(LogCat::Cache, LogLevel::Diag,
                "GfCacheNv<TC>::createNvDirectory() Error [0x%08x : %s] dir [%s] already exists for cache [%s]", error,
                strerror(error), m_directory.c_str(), name);
            return;
        }
        setMaxSize(0);
        log->Log(LogCat::Cache, LogLevel::Error,
            "GfCacheNv<TC>::createNvDirectory() Error [0x%08x : %s] (kvErr=0x%08x) creating dir [%s] for cache [%s]",
            error, strerror(error), 0x11, m_directory.c_str(), name);
    }

private:
    friend class GfCacheRam<TC>;
    using DataLock = typename GfCache<TC>::DataLock;

    GfString m_directory;
    GfCacheBudget* m_pBudget;
};
