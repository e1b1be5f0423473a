/*
 * Moves a signal's number from the interrupted thread to a dispatch thread, where the registered
 * object handles it. registerHandler fills a table entry and then installs onSignal as the action;
 * onSignal writes the number into a pipe, and dispatchLoop polls that pipe together with a signal
 * descriptor and passes what it reads on to dispatcher. The table, the pipe's write end and the
 * counter are static and atomic, as the action runs without an object and cannot take a lock.
 */
#include "phal/SignalHandler.h"

#include "base/Logger.h"
#include "base/NamedThread.h"
#include "phal/SignalEventHandler.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

SignalHandler* SignalHandler::m_pInstance = nullptr;
std::atomic<SignalEventHandler*> SignalHandler::m_pSignalHandlers[SignalHandler::c_tableSize] = {};
std::atomic<int> SignalHandler::s_wakeFd { -1 };
std::atomic<unsigned long> SignalHandler::s_dispatched { 0 };

SignalHandler* SignalHandler::getInstance()
{
    static std::once_flag once;
    std::call_once(once, [] { m_pInstance = new SignalHandler(); });
    return m_pInstance;
}

SignalHandler::SignalHandler()
{
    int fds[2];
    // When this fails, no thread starts, s_wakeFd keeps its -1 and onSignal writes nothing.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "SignalHandler::SignalHandler cannot make its pipe: %s",
            std::strerror(errno));
        return;
    }
    // The action must never block in the interrupted thread.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    m_readFd = fds[0];
    s_wakeFd = fds[1];
    sigemptyset(&m_registered);
    // The descriptor starts with an empty set, which registerHandler widens later. Being
    // non-blocking, it lets the read loop in dispatchLoop end once it is drained.
    m_signalFd = signalfd(-1, &m_registered, SFD_CLOEXEC | SFD_NONBLOCK);
    // Detached: the instance and its thread live to the end of the program.
    NamedThread::startDetached("SignalHandler", nullptr, LogCat::Phal, [this] { dispatchLoop(); });
}

SignalHandler::~SignalHandler() = default;

void SignalHandler::onSignal(int signum)
{
    // write may change errno, and the interrupted code may be just about to read the errno of its
    // own failed call.
    int saved = errno;
    int fd = s_wakeFd.load();
    if (fd >= 0) {
        unsigned char byte = static_cast<unsigned char>(signum);
        ssize_t ignored = write(fd, &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

void SignalHandler::dispatchLoop()
{
    // Signals go to other threads: this one must be free to dispatch.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
        pollfd fds[2] = { { m_readFd, POLLIN, 0 }, { m_signalFd, POLLIN, 0 } };
        if (poll(fds, m_signalFd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents & POLLIN) {
            unsigned char byte = 0;
            // c_wakeOnly is 255 and fails the test against 65, so it ends the poll without a
            // dispatch. One byte is taken per pass; further bytes keep the pipe readable and the
            // next poll returns at once.
            if (read(m_readFd, &byte, 1) == 1 && byte < c_tableSize)
                dispatch(byte);
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            return;
        }
        if (m_signalFd >= 0 && (fds[1].revents & POLLIN)) {
            signalfd_siginfo info;
            while (read(m_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                dispatch(static_cast<int>(info.ssi_signo));
        }
    }
}

void SignalHandler::dispatch(int signum)
{
    dispatcher(signum);
    // Counted after the call, so a thread that sees the count rise knows the handler has returned.
    ++s_dispatched;
}

SignalEventHandler* SignalHandler::registerHandler(int signum, SignalEventHandler* handler)
{
    if (signum < 0 || signum >= c_tableSize) {
        Logger::Instance()->Log(
            LogCat::Phal, LogLevel::Warn, "SignalHandler::registerHandler signal [%d] out of range", signum);
        return nullptr;
    }
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Info,
        "SignalHandler::registerHandler Registering signal handler for signal [%d]", signum);
    // The entry is filled before the action is installed, so the first signal already finds its
    // handler.
    SignalEventHandler* previous = m_pSignalHandlers[signum].exchange(handler);
    if (signum > 0) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = &SignalHandler::onSignal;
        sigemptyset(&action.sa_mask);
        // Interrupted calls restart: the action itself does nothing that a
        // caller needs to notice.
        action.sa_flags = SA_RESTART;
        if (sigaction(signum, &action, nullptr) != 0)
            Logger::Instance()->Log(LogCat::Phal, LogLevel::Error,
                "SignalHandler::registerHandler cannot install the action for signal [%d]: %s", signum,
                std::strerror(errno));
        // A signal that every thread blocks never reaches the action; it
        // stays pending for the process, and the descriptor takes it.
        std::lock_guard lock(m_maskMutex);
        sigaddset(&m_registered, signum);
        if (m_signalFd >= 0) {
            // Given an existing descriptor, signalfd replaces its set in place and the poll keeps
            // its descriptor number.
            signalfd(m_signalFd, &m_registered, 0);
            // The dispatch thread looks again: the signal may be pending.
            onSignal(c_wakeOnly);
        }
    }
    return previous;
}

int SignalHandler::unregisterHandler(int signum)
{
    Logger::Instance()->Log(
        LogCat::Phal, LogLevel::Info, "SignalHandler::registerHandler Removing signal handler for signal [%d]", signum);
    if (signum >= 0 && signum < c_tableSize)
        m_pSignalHandlers[signum] = nullptr;
    return 0;
}

void SignalHandler::dispatcher(int signum)
{
    Logger::Instance()->Print("===== static SignalHandler::dispatcher (signum=%d) =====", signum);
    if (signum < 0 || signum >= c_tableSize)
        return;
    // One load serves both the test and the call, so an entry cleared in between cannot make this
    // a call on null.
    if (SignalEventHandler* handler = m_pSignalHandlers[signum].load())
        handler->handleSignal(signum);
}
