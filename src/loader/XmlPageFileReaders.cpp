/*
 * Reads page files ahead of the loading thread. Helpers claim jobs through m_next, at most a
 * window beyond m_turn, and leave each result in m_done; the loading thread collects them with
 * take() in rising index order and reads a file itself when no helper has claimed it. Used results
 * return through giveBack() so that helpers bear the cost of freeing them. m_mutex guards this
 * shared state; m_room wakes helpers, m_ready the loading thread.
 */
#include "loader/XmlPageFileReaders.h"

#include "base/Logger.h"
#include "loader/XmlFileLoader.h"
#include "loader/XmlPanelParser.h"

#include <limits>
#include <utility>

namespace {

// No job can have this index; it stands for nothing awaited and nothing claimed.
constexpr std::size_t c_None = std::numeric_limits<std::size_t>::max();
// A helper at the window's end sleeps until this much of it is free again.
constexpr std::size_t c_Resume = XmlPageFileReaders::c_Window / 2;

} // namespace

XmlPageFileReaders::XmlPageFileReaders(std::vector<Job> jobs, int helpers, int xOffset, int yOffset, bool recordModels)
    : m_jobs(std::move(jobs))
    , m_xOffset(xOffset)
    , m_yOffset(yOffset)
    , m_recordModels(recordModels)
    , m_awaited(c_None)
    , m_done(m_jobs.size())
{
    for (int i = 0; i < helpers; ++i)
        m_helpers.emplace_back([this] { help(); });
}

XmlPageFileReaders::~XmlPageFileReaders()
{
    {
        // Set under the lock, so a helper between its check and its sleep cannot miss the stop.
        // Helpers finish the file in hand before they are joined.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_room.notify_all();
    for (std::thread& helper : m_helpers)
        helper.join();
}

// Call with m_mutex held. With a window of 8 and m_turn at 3, a sleeper is woken while m_next is
// below 7, though a helper awake claims on while it is below 11. Once all jobs are claimed, only a
// batch of spent results is worth waking for.
bool XmlPageFileReaders::helpersHaveWork() const
{
    if (m_next < m_jobs.size())
        return m_next < m_turn + c_Resume;
    return m_spent.size() >= c_Resume;
}

std::optional<XmlPageFileRecording::Take> XmlPageFileReaders::take(std::size_t index)
{
    std::optional<XmlPageFileRecording::Take> out;
    bool wake = false;
    {
        std::unique_lock lock(m_mutex);
        m_turn = index + 1;
        // Moving m_next past the index claims the file, so no helper can start it; the empty
        // result tells the caller to read it.
        if (m_next <= index) {
            m_next = index + 1; // this thread's own
        } else {
            m_awaited = index;
            m_ready.wait(lock, [&] { return m_done[index].has_value(); });
            m_awaited = c_None;
            out = std::move(m_done[index]);
            m_done[index].reset();
        }
        wake = m_sleeping > 0 && helpersHaveWork();
    }
    if (wake)
        m_room.notify_all();
    // A helper's exception surfaces here, on the loading thread and at its file's place in the
    // list.
    if (out && out->failure)
        std::rethrow_exception(out->failure);
    return out;
}

void XmlPageFileReaders::giveBack(XmlPageFileRecording::Take&& spent)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_spent.push_back(std::move(spent));
        wake = m_sleeping > 0 && helpersHaveWork();
    }
    if (wake)
        m_room.notify_all();
}

void XmlPageFileReaders::help()
{
    XmlPageFileRecording recording;
    XmlPanelParser reader(c_FixedOne, c_FixedOne, m_xOffset, m_yOffset, m_recordModels ? &recording : nullptr);
    // Log lines of this thread go to the recording until the previous holder is put back at the
    // end.
    LoggerHeldLines* before = Logger::holdLines(&recording);
    std::vector<XmlPageFileRecording::Take> spent;
    for (;;) {
        std::size_t index = c_None;
        bool stop = false;
        {
            std::unique_lock lock(m_mutex);
            if (!(m_next < m_jobs.size() && m_next < m_turn + c_Window) && !m_stop) {
                ++m_sleeping;
                m_room.wait(lock, [&] { return m_stop || helpersHaveWork(); });
                --m_sleeping;
            }
            spent.swap(m_spent);
            stop = m_stop;
            // Checked again after the sleep, as another helper may have taken the job; claiming
            // under the lock gives each file one reader.
            if (!stop && m_next < m_jobs.size() && m_next < m_turn + c_Window)
                index = m_next++;
        }
        spent.clear(); // freed outside the lock
        if (stop)
            break;
        if (index == c_None)
            continue;
        const Job& job = m_jobs[index];
        reader.m_xScale = job.xScale;
        reader.m_yScale = job.yScale;
        reader.m_centerPopups = job.centerPopups;
        long tags = 0;
        std::exception_ptr failure;
        try {
            XmlFileLoader::readFile(job.path, reader, nullptr, &tags);
        } catch (...) {
            // Kept with the result and stored like a success; otherwise take() would wait for this
            // index for ever.
            failure = std::current_exception();
        }
        XmlPageFileRecording::Take take = recording.take(tags);
        take.failure = failure;
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            m_done[index] = std::move(take);
            wake = m_awaited == index;
        }
        if (wake)
            m_ready.notify_one();
    }
    Logger::holdLines(before);
}
