/*
 * Tells whether an image file still matches the stat stamp kept under its key from a failed
 * decode.
 */
#include "graphics/GfFailedImages.h"

#include "kv/kvSysRoot.h"

#include <sys/stat.h>

GfFailedImages::Stamp GfFailedImages::of(const GfString& fileName)
{
    Stamp stamp;
    struct stat st { };
    if (::stat(kvSysPath(fileName).c_str(), &st) != 0)
        return stamp;
    stamp.there = true;
    stamp.size = st.st_size;
    stamp.inode = st.st_ino;
    stamp.modified = st.st_mtim;
    return stamp;
}

bool GfFailedImages::failedAsIs(int32_t key, const Stamp& now) const
{
    auto it = m_failed.find(key);
    if (!now.there || it == m_failed.end())
        return false;
    const Stamp& then = it->second;
    // Nanoseconds count too: a file rewritten in place at equal length within one second differs
    // in nothing else.
    return then.size == now.size && then.inode == now.inode && then.modified.tv_sec == now.modified.tv_sec
        && then.modified.tv_nsec == now.modified.tv_nsec;
}

void GfFailedImages::remember(int32_t key, const Stamp& stamp)
{
    // With no file any older stamp goes as well, so a later arrival gets its decode.
    if (stamp.there)
        m_failed[key] = stamp;
    else
        m_failed.erase(key);
}
