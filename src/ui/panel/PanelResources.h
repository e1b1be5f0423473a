// The project's dynamic-image resource records (the first of a name stays)
// with the resources the dynamic-image service makes of them, and the
// project's subpage sets by id. Records and resources are reached from the
// loader, the command threads and the views: one lock.
#pragma once

#include "base/GfString.h"
#include "loader/ProjectPanelReceiver.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class SubpageGroup;
class URLInterface;

class PanelResources {
public:
    PanelResources();
    ~PanelResources();

    void add(const ProjectResourceRecord& resource);
    // An empty resource of that name ("^RAF"); false when one exists.
    bool add(const GfString& name);
    bool has(const GfString& name) const;
    std::size_t count() const;
    // The resource made from the record of that name, null without a
    // dynamic-image service.
    std::shared_ptr<URLInterface> get(const GfString& name) const;
    // Every resource's updates suspended (the display sleeps) or resumed.
    void suspendAll(bool suspend);

    // A later set of the same id replaces the entry.
    void addSubpageGroup(const SubpageGroupRecord& group);
    // Null when the project has none of that id.
    SubpageGroup* subpageGroup(uint32_t id) const;

private:
    mutable std::recursive_mutex m_lock;
    std::map<GfString, ProjectResourceRecord> m_records;
    std::map<GfString, std::shared_ptr<URLInterface>> m_urls;
    std::map<uint32_t, std::unique_ptr<SubpageGroup>> m_subpageGroups;
};
