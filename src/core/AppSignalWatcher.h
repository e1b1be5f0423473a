// SIGINT and SIGTERM end the program: App::exitP7 with the reason "Received
// signal SIGINT" or "Received signal SIGTERM". The two signals are blocked in
// every thread (blockExitSignals runs before the first thread exists, and
// threads inherit the mask) and one thread of this watcher takes them with
// sigwait, so the ending never runs in signal context.
#pragma once

#include <atomic>
#include <thread>

class App;

class AppSignalWatcher {
public:
    // In the main thread, before any other thread starts.
    static void blockExitSignals();

    // Starts the watching thread; app is not owned and outlives the watcher.
    explicit AppSignalWatcher(App* app);
    ~AppSignalWatcher();
    AppSignalWatcher(const AppSignalWatcher&) = delete;
    AppSignalWatcher& operator=(const AppSignalWatcher&) = delete;

private:
    void watch();

    App* m_app;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};
