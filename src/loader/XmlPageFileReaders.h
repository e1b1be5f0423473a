// Helper threads that read the page files of a load ahead of the loading
// thread. The files are taken in list order from one counter; each helper
// reads its file with a reader of its own into a recording
// (XmlPageFileRecording), and the loading thread takes the recordings in
// list order and replays them, so the panel and the log see what a single
// reader would have made. A file no helper has taken when its turn comes is
// read by the loading thread itself, directly.
//
// The helpers stay at most a window of files ahead of the loading thread, so
// that a large project does not hold every file's records at once; a helper
// that reached the window's end sleeps until half of it is free, so that the
// loading thread wakes a helper once per half window, not once per file. The
// recordings the loading thread has replayed go back to the helpers, which
// free them: their blocks came from the helpers' own heaps. All helpers are
// joined when the object goes: no thread outlives the load.
//
// One mutex guards the counter, the loading thread's position and the
// recordings; nothing is called and nothing is freed while it is held.
#pragma once

#include "base/GfString.h"
#include "loader/XmlPageFileRecording.h"
#include "xml/XmlScale.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class XmlPageFileReaders {
public:
    // One page file and the reader's settings for it.
    struct Job {
        GfString path;
        GfFixed xScale = c_FixedOne;
        GfFixed yScale = c_FixedOne;
        int centerPopups = 0;
    };
    // How far the helpers read ahead of the loading thread, in files.
    static constexpr std::size_t c_Window = 64;

    // Starts helpers threads over jobs (none for 0). recordModels: whether
    // the readers hand their pages on at all (the loader has a factory).
    XmlPageFileReaders(std::vector<Job> jobs, int helpers, int xOffset, int yOffset, bool recordModels);
    ~XmlPageFileReaders();
    XmlPageFileReaders(const XmlPageFileReaders&) = delete;
    XmlPageFileReaders& operator=(const XmlPageFileReaders&) = delete;

    const std::vector<Job>& jobs() const { return m_jobs; }
    // Job index's recording once read, or nothing when no helper took it: the
    // caller reads that file itself. Asked for 0, 1, 2... in turn.
    std::optional<XmlPageFileRecording::Take> take(std::size_t index);
    // A replayed recording, for a helper to free.
    void giveBack(XmlPageFileRecording::Take&& spent);

private:
    void help();
    // Whether a sleeping helper has work: a job within the window, or
    // recordings to free. Under the mutex.
    bool helpersHaveWork() const;

    const std::vector<Job> m_jobs;
    const int m_xOffset;
    const int m_yOffset;
    const bool m_recordModels;
    std::mutex m_mutex;
    std::condition_variable m_ready; // a recording the loading thread waits for
    std::condition_variable m_room; // work for sleeping helpers, or the end
    std::size_t m_next = 0; // the next job to take
    std::size_t m_turn = 0; // the loading thread's next job
    std::size_t m_awaited; // the job the loading thread waits for, or none
    int m_sleeping = 0; // helpers waiting on m_room
    bool m_stop = false;
    std::vector<std::optional<XmlPageFileRecording::Take>> m_done;
    std::vector<XmlPageFileRecording::Take> m_spent;
    std::vector<std::thread> m_helpers;
};
