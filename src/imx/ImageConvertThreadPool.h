// The workers that convert decoded images into blitter surfaces in the
// background, so that decoding and drawing threads do not wait for it. The
// blitter interface creates the pool (five workers) and deletes it; blitter
// images queue themselves and withdraw a pending job when they are destroyed.
//
// A worker between jobs parks on its go event; queue hands a job to the last
// parked worker directly (after the worker has said it waits, so the job is
// never lost), otherwise it starts one more worker, up to ten, and the job
// waits in the pending queue. A job already pending is not queued twice.
// Workers above five end when they find the queue empty.
//
// Lock: the pool mutex guards the idle list, the pending queue and the counts;
// it is never held while a job runs or while queue waits for a worker.
// The destructor stops every worker and waits for the busy ones to finish
// their job: no worker touches the pool after it is gone.
#pragma once

#include "core/WorkerPool.h"

class C2dImage;

// What a worker runs for one image: the image's conversion, installed by the
// blitter image class (c2dSetImageConvertFunction); a null image, or no
// conversion installed, does nothing.
void c2dImageConvertThreadFunction(C2dImage* image);
using C2dImageConvertFunction = void (*)(C2dImage* image);
void c2dSetImageConvertFunction(C2dImageConvertFunction convert);

class ImageConvertThreadPool final : public WorkerPool<C2dImage*> {
public:
    using WorkFunction = void (*)(C2dImage* job);

    static constexpr int c_maxThreads = 10;
    static constexpr int c_minThreads = 5;
    static constexpr int c_maxJobsPerWorker = -1; // no limit
    static constexpr const char* c_threadName = "ImageConvertThreadPool";
    static constexpr int c_flags = QueueWhenBusy | NoDuplicates;

    explicit ImageConvertThreadPool(WorkFunction work, int flags = c_flags);
    ~ImageConvertThreadPool();

    void queue(C2dImage* job);

private:
    void work(C2dImage* job) override { m_work(job); }

    const WorkFunction m_work;
};
