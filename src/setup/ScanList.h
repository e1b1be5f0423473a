// The ageing and the copy of a site survey's list of entries, keyed in a
// map; each entry has a lifetime counted in scans. The caller holds the
// list's lock.
#pragma once

#include <vector>

template <class Map> void ageScanList(Map& entries)
{
    for (auto at = entries.begin(); at != entries.end();) {
        if (--at->second.lifetime <= 0)
            at = entries.erase(at);
        else
            ++at;
    }
}

template <class Map> std::vector<typename Map::mapped_type> copyScanList(const Map& entries)
{
    std::vector<typename Map::mapped_type> copy;
    copy.reserve(entries.size());
    for (const auto& entry : entries)
        copy.push_back(entry.second);
    return copy;
}
