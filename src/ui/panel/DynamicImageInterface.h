// The dynamic-image service as the panel needs it: it makes the project's
// resources and drops the loads still queued when a page flip leaves their
// page. The program installs the dynamic-image subsystem's service once at
// start-up (set), before the project loads; without one the panel keeps its
// resource records and no image is ever fetched.
#pragma once

#include "base/GfString.h"

#include <memory>

class URLInterface;

class DynamicImageInterface {
public:
    virtual ~DynamicImageInterface() = default;

    // The installed service, or null.
    static DynamicImageInterface* get();
    // Not owned; null removes it.
    static void set(DynamicImageInterface* service);

    virtual std::shared_ptr<URLInterface> createResource(const GfString& name) = 0;
    // Every queued load is reported to its resource as failed and dropped.
    virtual void clearResourceQueue() = 0;
};
