// The image files that did not decode, by their image key, with the size,
// modification time and inode each had before its decode. A page asks the
// image cache for its pictures on every state and redraw, and a hostile
// picture costs its whole decode each time: one that failed is not decoded
// again while its file stays as it was. A file that changes (a transfer
// replaced it) is tried again, and so is every one once the cache is
// cleared. A file that is not there is never remembered: opening it costs
// nothing, and it may come.
//
// Not locked: the image cache holds its image lock around every call.
#pragma once

#include "base/GfString.h"

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>

class GfFailedImages {
public:
    // What a file was like when it was read; "there" false for no file.
    struct Stamp {
        bool there = false;
        off_t size = 0;
        ino_t inode = 0;
        timespec modified {};
    };
    // The stamp of a file named by its system path.
    static Stamp of(const GfString& fileName);

    // Whether key's file failed as it is now.
    bool failedAsIs(int32_t key, const Stamp& now) const;
    // key's file failed; stamp is what it was before the decode.
    void remember(int32_t key, const Stamp& stamp);
    void forget(int32_t key) { m_failed.erase(key); }
    void clear() { m_failed.clear(); }

private:
    std::map<int32_t, Stamp> m_failed;
};
