// The RAM level of a two-level cache (L1 in the messages), with an optional
// flash level (L2) it owns. When the RAM level evicts an object that may go to
// flash while the settings' flash-cache switch is on, the object writes its
// pixels to a file (encodeData) and moves to the flash level instead of being
// deleted; a look-up that misses in RAM finds it there and reads it back
// (decodeData). The switch is read again at every eviction, look-up and
// removal, so turning it off stops both directions at once.
//
// What TC must offer besides GfCacheNode: encodeData (directory) -> bytes
// written, 0 on failure, and decodeData (directory) -> bytes it now counts for
// in RAM, 0 on failure.
//
// Locks: the RAM level's data lock, then the flash level's, then the budget's.
#pragma once

#include "graphics/GfCacheNv.h"
#include "graphics/GfCacheSettings.h"

#include <memory>

template <class TC> class GfCacheRam : public GfCache<TC> {
public:
    // A flash level only with nvEnable and a budget to share.
    GfCacheRam(uint32_t maxSize, const GfString& name, GfCacheBudget* budget, bool nvEnable, const GfString& directory)
        : GfCache<TC>(maxSize, name)
    {
        if (!nvEnable || !budget)
            return;
        m_pBackup = std::make_unique<GfCacheNv<TC>>(name + ": NV Backup", directory, budget);
        m_pBackup->createNvDirectory();
        Logger::Instance()->Log(LogCat::Cache, LogLevel::Warn,
            "GfCacheRam<TC> ctor: Created Backup Cache size[%lu / %lu]", static_cast<unsigned long>(maxSize),
            static_cast<unsigned long>(m_pBackup->getMaxSize()));
    }

    // The flash level (and with it every object and file there) goes first.
    ~GfCacheRam() override { m_pBackup.reset(); }

    GfCacheNv<TC>* getBackup() const { return m_pBackup.get(); }

    // RAM first; on a miss the flash level, importing what it finds.
    TC* find(int32_t key)
    {
        DataLock lock(*this);
        TC* node = GfCache<TC>::find(key);
        if (!node && m_pBackup && m_pBackup->getItemCount() > 0 && switchOn()) {
            // Held until the node has left the flash level, so that no other
            // thread evicts it meanwhile.
            DataLock flash(*m_pBackup);
            node = m_pBackup->find(key);
            if (node) {
                bool imported = importNodeFromL2(node);
                flash.release();
                if (!imported) {
                    delete node;
                    node = nullptr;
                    Logger::Instance()->Log(LogCat::Cache, LogLevel::Warn,
                        "Node could not be moved from L2 to L1 Cache %s (%dK)", this->m_name.c_str(),
                        static_cast<int>(this->getMaxSize() / 1024));
                }
            }
        }
        return node;
    }

    // The flash copy first (while the switch is on); the RAM copy only when
    // there was none.
    bool remove(int32_t key) override
    {
        DataLock lock(*this);
        bool removed = m_pBackup && switchOn() && m_pBackup->remove(key);
        if (!removed)
            removed = GfCache<TC>::remove(key);
        return removed;
    }

    // Writes node's pixels to flash and hands it to the flash level. A failed
    // write or a refused insert deletes the node: it is never kept half-moved.
    bool moveNodeToL2(TC* node, uint32_t group)
    {
        if (!node || !m_pBackup || !switchOn())
            return false;
        DataLock lock(*this);
        // An older flash copy under the same key (a new rendering went into
        // RAM meanwhile) goes before the write: its file has the same name,
        // and deleting that copy afterwards would delete the new file.
        m_pBackup->remove(node->m_key);
        long length = node->encodeData(m_pBackup->m_directory.c_str());
        Logger* log = Logger::Instance();
        if (length == 0) {
            log->Log(LogCat::Cache, LogLevel::Warn,
                "GfCacheRam<TC>::moveNodeToL2 cache[%s] Failed to encode data (length=%ld); deleting anyway...",
                this->m_name.c_str(), 0L);
            this->deleteNode(node);
            return false;
        }
        this->detachNode(node);
        node->m_size = static_cast<uint32_t>(length);
        bool moved = m_pBackup->insert(node->m_key, node, static_cast<uint32_t>(length), group);
        if (moved) {
            node->m_cacheState = GfCacheNode::c_onFlash;
        } else {
            log->Log(LogCat::Cache, LogLevel::Warn,
                "GfCacheRam<TC>::moveNodeToL2 cache[%s] Failed to move node to L2 cache[%s] (length=%ld); deleting "
                "anyway...",
                this->m_name.c_str(), m_pBackup->m_name.c_str(), length);
            delete node;
        }
        return moved;
    }

    // Takes node out of the flash level and reads its pixels back into RAM.
    // False leaves the node in neither level; the caller deletes it.
    bool importNodeFromL2(TC* node)
    {
        if (!node || !m_pBackup || !switchOn())
            return false;
        DataLock lock(*this);
        {
            DataLock flash(*m_pBackup);
            m_pBackup->detachNode(node);
        }
        long length = node->decodeData(m_pBackup->m_directory.c_str());
        bool imported = false;
        if (length == 0)
            Logger::Instance()->Log(LogCat::Cache, LogLevel::Error,
                "GfCacheRam<TC>::importNodeFromL2 cache[%s] Failed to decode data for import", this->m_name.c_str());
        else
            imported = this->insert(node->m_key, node, static_cast<uint32_t>(length), 0);
        return imported;
    }

protected:
    void evictNode(TC* node, uint32_t group) override
    {
        if (node->m_nvEligible && m_pBackup && switchOn())
            moveNodeToL2(node, group);
        else
            this->deleteNode(node);
    }

private:
    using DataLock = typename GfCache<TC>::DataLock;

    static bool switchOn() { return GfCacheSettings::get()->isNvCacheEnabled(); }

    std::unique_ptr<GfCacheNv<TC>> m_pBackup;
};
