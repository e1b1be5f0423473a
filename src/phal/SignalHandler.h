// POSIX signals turned into calls of SignalEventHandler objects, one per
// signal number (0 to 64).
//
// The action installed for a signal does only what is safe inside an
// interrupted thread: it writes the signal number as one byte into a pipe and
// returns. The dispatch thread "SignalHandler" reads the pipe and runs
// dispatcher(), which logs and calls the registered handler; so a handler
// may take the locks that the interrupted thread could be holding. Signals
// that arrive while the pipe is full are dropped (a flood of one signal
// needs one handling, not thousands). Where the program blocks a signal in
// every thread (so that no thread is ever interrupted by it), the action
// never runs; the dispatch thread then takes the pending signal from a
// signal descriptor over the registered signals instead.
//
// The table does not own its handlers; whoever registers one keeps it alive
// while it is registered. An entry is read and written atomically, so
// registering from one thread while another signal is dispatched is safe.
#pragma once

#include <atomic>
#include <csignal>
#include <mutex>

class SignalEventHandler;

class SignalHandler {
public:
    static constexpr int c_tableSize = 65;
    // A byte in the pipe that only wakes the dispatch thread.
    static constexpr int c_wakeOnly = 0xFF;

    // Made on first use (with its pipe and thread) and never deleted.
    static SignalHandler* getInstance();
    virtual ~SignalHandler();
    SignalHandler(const SignalHandler&) = delete;
    SignalHandler& operator=(const SignalHandler&) = delete;

    // Stores the handler and installs the action for the signal; returns the
    // handler registered before, or null. A number outside 0 .. 64 changes
    // nothing and gives null.
    SignalEventHandler* registerHandler(int signum, SignalEventHandler* handler);
    // Clears the entry; the action stays, so a later signal only logs. 0.
    int unregisterHandler(int signum);

    // On the dispatch thread: logs, then calls the registered handler.
    static void dispatcher(int signum);
    // The number of signals dispatched so far (tests wait on it).
    static unsigned long dispatchedCount() { return s_dispatched.load(); }

private:
    SignalHandler();
    static void onSignal(int signum);
    void dispatchLoop();
    void dispatch(int signum);

    static SignalHandler* m_pInstance;
    static std::atomic<SignalEventHandler*> m_pSignalHandlers[c_tableSize];
    static std::atomic<int> s_wakeFd;
    static std::atomic<unsigned long> s_dispatched;
    int m_readFd = -1;
    int m_signalFd = -1;
    std::mutex m_maskMutex;
    sigset_t m_registered;
};
