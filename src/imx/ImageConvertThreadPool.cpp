#include "imx/ImageConvertThreadPool.h"

#include "base/Logger.h"

#include <atomic>

namespace {

std::atomic<C2dImageConvertFunction> s_convert { nullptr };

} // namespace

void c2dImageConvertThreadFunction(C2dImage* image)
{
    C2dImageConvertFunction convert = s_convert.load();
    if (image != nullptr && convert != nullptr)
        convert(image);
}

void c2dSetImageConvertFunction(C2dImageConvertFunction convert)
{
    s_convert.store(convert);
}

ImageConvertThreadPool::ImageConvertThreadPool(WorkFunction work, int flags)
    : WorkerPool({ c_threadName, c_minThreads, c_maxThreads, c_maxJobsPerWorker, nullptr, LogCat::Phal, flags })
    , m_work(work)
{
    if (!startMinimum())
        Logger::Instance()->Print("ImageConvertThreadPool::ImageConvertThreadPool cannot start a worker");
}

ImageConvertThreadPool::~ImageConvertThreadPool()
{
    shutdown();
}

void ImageConvertThreadPool::queue(C2dImage* job)
{
    if (WorkerPool::queue(job) == Outcome::NoThread)
        Logger::Instance()->Print("ImageConvertThreadPool::queue cannot start a worker thread");
}
