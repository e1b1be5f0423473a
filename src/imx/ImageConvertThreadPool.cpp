#include "imx/ImageConvertThreadPool.h"

#include "base/Logger.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<C2dImageConvertFunction> s_convert{nullptr};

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

ImageConvertThreadPool::ImageConvertThreadPool(WorkFunction work, int flags) : m_work(work), m_flags(flags)
{
    bool failed = false;
    {
        std::lock_guard lock(m_mutex);
        while (m_threadCount < c_minThreads && !failed)
            failed = !startWorkerLocked();
    }
    if (failed)
        Logger::Instance()->Print("ImageConvertThreadPool::ImageConvertThreadPool cannot start a worker");
}

ImageConvertThreadPool::~ImageConvertThreadPool()
{
    std::vector<Worker*> idle;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        idle.swap(m_idle);
        m_pending.clear();
    }
    for (Worker* worker : idle) {
        worker->waitParked();
        worker->stop();
    }
    std::unique_lock lock(m_mutex);
    m_allEnded.wait(lock, [this] { return m_alive == 0; });
}

void ImageConvertThreadPool::queue(C2dImage* job)
{
    bool noThread = false;
    {
        std::unique_lock lock(m_mutex);
        if (m_stopping)
            return;
        if (!m_idle.empty()) {
            Worker* worker = m_idle.back();
            m_idle.pop_back();
            lock.unlock();
            worker->waitParked();
            worker->setItem(job);
            worker->go();
            return;
        }
        bool started = false;
        if (c_maxThreads == -1 || m_threadCount < c_maxThreads) {
            started = startWorkerLocked();
            noThread = !started;
        }
        if (!(m_flags & QueueWhenBusy) && !started)
            return;
        const bool pending = std::find(m_pending.begin(), m_pending.end(), job) != m_pending.end();
        if (!(pending && (m_flags & NoDuplicates)))
            m_pending.push_back(job);
    }
    if (noThread)
        Logger::Instance()->Print("ImageConvertThreadPool::queue cannot start a worker thread");
}

int ImageConvertThreadPool::remove(C2dImage* job)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find(m_pending.begin(), m_pending.end(), job);
    if (it == m_pending.end())
        return 0;
    m_pending.erase(it);
    return 1;
}

int ImageConvertThreadPool::getWork(Worker* worker)
{
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
        --m_threadCount;
        return Worker::End;
    }
    if (!m_pending.empty()) {
        worker->setItem(m_pending.front());
        m_pending.pop_front();
        return Worker::GotWork;
    }
    if (!(m_flags & KeepIdle) && m_threadCount > c_minThreads) {
        --m_threadCount;
        return Worker::End;
    }
    if (c_maxJobsPerWorker != -1 && worker->processedCount() > c_maxJobsPerWorker) {
        --m_threadCount;
        startWorkerLocked();
        return Worker::End;
    }
    m_idle.push_back(worker);
    return Worker::Parked;
}

void ImageConvertThreadPool::workerEnded()
{
    std::lock_guard lock(m_mutex);
    if (--m_alive == 0)
        m_allEnded.notify_all();
}

bool ImageConvertThreadPool::startWorkerLocked()
{
    auto* worker = new Worker(this);
    ++m_threadCount;
    ++m_alive;
    if (worker->start(c_threadName, -1, -1))
        return true;
    --m_threadCount;
    --m_alive;
    delete worker;
    return false;
}

int ImageConvertThreadPool::threadCount() const
{
    std::lock_guard lock(m_mutex);
    return m_threadCount;
}

int ImageConvertThreadPool::idleCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_idle.size());
}

int ImageConvertThreadPool::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_pending.size());
}
