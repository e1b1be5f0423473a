/*
 * Runs one fetch connection on a receive thread of its own. The thread waits on m_requestSem,
 * connects, lets the protocol handler send the request and parse the reply, passes the result to
 * the broker and closes. Redirects and the HTTP/1.1 retry give the semaphore again for another
 * cycle of the same load, while a broken motion stream comes round without it. A load that arrives
 * while the request is busy is parked and started by closeServer. m_loadMutex guards the running
 * and the parked load, and two timers serve the idle watchdog and the frame statistics.
 */
#include "internet/TcpRequest.h"

#include "base/Logger.h"
#include "command/CommandParser.h"
#include "internet/FtpProto.h"
#include "internet/HttpProto.h"
#include "internet/ImageBroker.h"
#include "internet/URL.h"
#include "kv/kvTask.h"
#include "kv/kvTimeScale.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/time.h>

namespace {

constexpr const char* c_threadName = "TcpRequestRx";
constexpr int c_watchdogTimer = 0;
constexpr int c_statsTimer = 1;

int64_t wallSeconds()
{
    timeval now {};
    gettimeofday(&now, nullptr);
    return now.tv_sec;
}

// Keeps the low bits of a pointer, to fit the %08x of the log lines; on a 64-bit platform the
// upper half is lost, so the value is for logs only.
unsigned pointerBits(const void* p)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

} // namespace

TcpRequest::TcpRequest(ImageBroker& broker, TimerManager& timers)
    : TimerInterface(timers)
    , m_broker(broker)
    , m_httpProto(std::make_unique<HttpProto>(*this))
    , m_ftpProto(std::make_unique<FtpProto>(*this))
    , m_loadMutex(makeKvMutex())
    , m_requestSem(makeKvSem(0))
    , m_mutex(makeKvMutex())
    , m_closeMutex(makeKvMutex())
{
    m_proto = m_httpProto.get();
    // Started last: runRx uses the semaphore, the locks and m_proto from its first cycle on.
    m_rxThread = NamedThread(c_threadName, LogCat::Graphic, [this] { runRx(); });
    if (!m_rxThread.started())
        Logger::Instance()->Log(LogCat::Graphic, LogLevel::Error, "TcpRequest: thread [%s] not started", c_threadName);
}

// m_rxState and m_stop are set before the semaphore is given, so that a receive thread waiting for
// a load wakes, sees the end and leaves its loop. Without that give, join would wait for ever on
// an idle request.
TcpRequest::~TcpRequest()
{
    timerStopAll();
    m_rxState = 1;
    m_stop = true;
    closeSocket();
    if (m_rxThread.started()) {
        kvSemGive(m_requestSem.get());
        m_rxThread.join();
    }
}

// Cuts a port off the host: "cam:8080" becomes "cam" with port 8080. Without a colon the caller's
// default port stays. "cam:", "cam:0" and "cam:80:1" fail, and the host has then already lost its
// tail.
bool TcpRequest::extractPort(GfString& host, uint32_t& port)
{
    const std::size_t colon = host.find(':');
    if (colon == GfString::npos)
        return true;
    const GfString digits = host.substr(colon + 1);
    host.resize(colon);
    // Five digits at most keep strtoul far from overflow; 70000 passes here and is refused by the
    // range test.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != GfString::npos)
        return false;
    const unsigned long value = std::strtoul(digits.c_str(), nullptr, 10);
    if (value == 0 || value > 65535)
        return false;
    port = static_cast<uint32_t>(value);
    return true;
}

// Accepts bytes 0x21 to 0x7E only, which keeps out spaces, line breaks and other control
// characters as well as non-ASCII names.
bool TcpRequest::isSafeHost(const GfString& host)
{
    if (host.empty())
        return false;
    for (unsigned char c : host)
        if (c <= 0x20 || c > 0x7E)
            return false;
    return true;
}

// The lock spans both the test of m_done and the choice. closeServer sets m_done under the same
// lock, so a load can't be parked just after the request went idle and then be forgotten. Both
// callees lock again, so the mutex must allow the same thread to take it twice.
void TcpRequest::takeLoad(const ResourceEntry& entry)
{
    KvMutexLocker lock(m_loadMutex.get());
    if (m_done.load())
        startRequest(entry);
    else
        markDelayedStart(entry);
}

// Fills in everything the receive thread needs and gives the semaphore last, so that the thread
// never wakes to a half-set load. Called by takeLoad for an idle request and by closeServer for a
// parked load.
void TcpRequest::startRequest(const ResourceEntry& entry)
{
    KvMutexLocker lock(m_loadMutex.get());
    Logger::Instance()->Log(LogCat::Graphic, LogLevel::Diag,
        "TcpRequest::startRequest (this=0x%08x) [%s], dynamo=%d, pUrl=[0x%08x], pState=[0x%08x]", pointerBits(this),
        entry.name.c_str(), entry.url && entry.url->isDynamo() ? 1 : 0, pointerBits(entry.url.get()),
        pointerBits(entry.state));
    m_statsStarted = false;
    m_delayedStart = false;
    m_done = false;
    m_stop = false;
    m_redirectPending = false;
    m_retryPending = false;
    m_retryMotion = false;
    m_redirectCount = 0;
    // One HTTP/1.1 retry per load, not per request.
    m_http11Retries = 0;
    m_load = entry;
    const URL::Location location = entry.url->location();
    m_host = location.host;
    m_path = URL::encode(location.path);
    // Taken as it is, unlike the path: the entry's file was encoded when the load was queued.
    m_file = entry.file;
    m_proto = location.isFtp ? static_cast<Proto*>(m_ftpProto.get()) : m_httpProto.get();
    m_port = location.isFtp ? 21 : 80;
    // A bad host is only noted here. openServer refuses it on the receive thread, so the failure
    // is reported the same way as a failed connection.
    m_hostValid = extractPort(m_host, m_port) && isSafeHost(m_host);
    m_user = location.user;
    m_password = location.password;
    m_statsStartSec = 0;
    kvSemGive(m_requestSem.get());
}

void TcpRequest::markDelayedStart(const ResourceEntry& entry)
{
    KvMutexLocker lock(m_loadMutex.get());
    Logger::Instance()->Log(LogCat::Graphic, LogLevel::Diag,
        "TcpRequest::markDelayedStart (this=0x%08x) [%s], dynamo=%d, pUrl=[0x%08x], pState=[0x%08x]", pointerBits(this),
        entry.name.c_str(), entry.url && entry.url->isDynamo() ? 1 : 0, pointerBits(entry.url.get()),
        pointerBits(entry.state));
    m_delayed = entry;
    m_delayedStart = true;
}

void TcpRequest::stopRequest()
{
    Logger::Instance()->Log(LogCat::Graphic, LogLevel::Diag, "TcpRequest::stopRequest [%s]", getName().c_str());
    // Set before the socket is closed, so that the receive thread, once its read ends, finds the
    // stop and does not reopen the stream. The call does not wait for that thread; startRequest
    // clears the flag for the next load.
    m_stop = true;
    m_retryMotion = false;
    {
        KvMutexLocker lock(m_loadMutex.get());
        m_delayedStart = false;
        m_delayed = ResourceEntry();
    }
    closeSocket();
}

// True for the parked load too. An idle request holds an empty load, so a null url matches it.
bool TcpRequest::refersTo(const URL* url)
{
    KvMutexLocker lock(m_loadMutex.get());
    return (m_load.url.get() == url) || (m_delayedStart && m_delayed.url.get() == url);
}

// Returns its own reference, which keeps the resource alive for the caller even when closeServer
// empties m_load meanwhile.
std::shared_ptr<URL> TcpRequest::getUrl()
{
    KvMutexLocker lock(m_loadMutex.get());
    return m_load.url;
}

const State* TcpRequest::getState()
{
    KvMutexLocker lock(m_loadMutex.get());
    return m_load.state;
}

GfString TcpRequest::getName()
{
    KvMutexLocker lock(m_loadMutex.get());
    return m_load.name;
}

unsigned long TcpRequest::getImageGroup()
{
    KvMutexLocker lock(m_loadMutex.get());
    return m_load.imageGroup;
}

GfString TcpRequest::getHost()
{
    return m_host;
}

uint32_t TcpRequest::getPort()
{
    return m_port;
}

GfString TcpRequest::getPath()
{
    return m_path;
}

GfString TcpRequest::getFile()
{
    return m_file;
}

void TcpRequest::runRx()
{
    // Writing to a connection the peer has closed would otherwise end the whole process; with the
    // signal ignored the write just fails. The setting holds for the process, not only for this
    // thread.
    std::signal(SIGPIPE, SIG_IGN);
    Logger* log = Logger::Instance();
    while (m_rxState.load() == 0) {
        // A broken stream is reopened without the semaphore, since nobody gave it for this cycle.
        if (m_retryMotion.load() && !m_stop.load()) {
            log->Log(
                LogCat::Graphic, LogLevel::Warn, "TcpRequest::runRx Motion JPEG Stopped unexpectedly; retrying...");
            kvTaskDelay(kvScaledMs(c_motionRetryMs));
            // Stopped during the pause: the load ends here.
            if (m_stop.load() || m_rxState.load() != 0) {
                // The load stayed counted while its stream was to be retried, so the count is
                // given back here, where no result will be reported.
                m_retryMotion = false;
                if (std::shared_ptr<URL> url = getUrl())
                    url->decLoadingCount();
                closeServer();
                continue;
            }
        } else {
            kvSemTake(m_requestSem.get(), -1);
        }
        if (m_rxState.load() != 0)
            break;
        openServer();
        // Stays true when the connection failed or the load was stopped before parsing, so that
        // such a cycle still reports one result through frameReady.
        bool result = true;
        if (m_socket.load() >= 0 && m_status.load() == Ok && !m_stop.load())
            result = m_proto->parseResponse();
        // A redirect or the HTTP/1.1 retry gave the semaphore: the next
        // cycle connects again without going back to the broker.
        if (m_redirectPending.exchange(false) | m_retryPending.exchange(false)) {
            // The test above uses | so that both flags are cleared; with || a redirect would leave
            // m_retryPending set for a later cycle.
            if (!m_stop.load()) {
                timerStop(c_watchdogTimer);
                closeSocket();
                continue;
            }
            // Stopped: the cycle it asked for is not run.
            kvSemTake(m_requestSem.get(), 0);
        }
        if (result) {
            frameReady(m_proto->isComplete(), false);
        } else if (m_retryMotion.load() && !m_stop.load()) {
            // The stream is reopened for the same load, which stays counted.
            timerStop(c_watchdogTimer);
            // openServer cleared m_retryMotion, so finding it set here means that it was raised
            // during this exchange.
            closeSocket();
            m_proto->reset();
            continue;
        } else if (std::shared_ptr<URL> url = getUrl()) {
            url->nothingLoaded(getName());
        }
        closeServer();
    }
    m_rxState = 2;
}

// Leaves its outcome in m_status. Each failed attempt is followed by a pause, with m_stop tested
// before and after it, so a stopped load makes no further attempt; m_status is then OpenFailed and
// runRx skips the parsing.
void TcpRequest::openServer()
{
    Logger* log = Logger::Instance();
    m_status = Ok;
    m_retryMotion = false;
    if (!m_hostValid) {
        log->Log(
            LogCat::Graphic, LogLevel::Error, "TcpRequest [%s] refused host [%s]", getName().c_str(), m_host.c_str());
        m_status = OpenFailed;
        return;
    }
    for (int attempt = 1; attempt <= c_openAttempts; ++attempt) {
        m_status = openSocket() == 0 ? Ok : OpenFailed;
        if (m_status.load() == Ok) {
            m_done = false;
            m_idleTicks = 0;
            // While an HTTP header is awaited, receivedData does not reset the idle count, so a
            // header that trickles in byte by byte cannot hold the request open. FTP has no such
            // phase.
            m_awaitingHeader = m_proto == m_httpProto.get();
            m_proto->setCredentials(m_user, m_password);
            m_proto->sendRequest(m_host, m_port, m_path, m_file);
            timerStart(static_cast<uint32_t>(kvScaledMs(c_watchdogMs)), 0, c_watchdogTimer);
            return;
        }
        if (m_stop.load())
            return;
        kvTaskDelay(kvScaledMs(1000));
        log->Log(LogCat::Graphic, LogLevel::Diag, "TcpRequest::openServer openServer FAILURE - retrying");
        if (m_stop.load())
            return;
    }
}

void TcpRequest::closeServer()
{
    Logger* log = Logger::Instance();
    log->Log(LogCat::Graphic, LogLevel::Diag, "TcpRequest::closeServer [%s]", getName().c_str());
    timerStop(c_watchdogTimer);
    closeSocket();
    // Done before startRequest below may point m_proto at the other handler.
    m_proto->reset();
    // Goes round again after a cancelled load, because another one may have been parked while the
    // lock was free; m_done is still false then, so takeLoad parks.
    for (;;) {
        ResourceEntry next;
        ResourceEntry finished;
        {
            KvMutexLocker lock(m_loadMutex.get());
            if (!m_delayedStart) {
                // Moved out so that the reference to the resource is dropped after the lock is
                // released.
                finished = std::move(m_load);
                m_load = ResourceEntry();
                m_done = true;
                break;
            }
            next = std::move(m_delayed);
            m_delayed = ResourceEntry();
            m_delayedStart = false;
        }
        // Asked outside the request's lock: the resource's locks come first.
        if (next.url && next.url->subscriberCount() > 0) {
            log->Log(LogCat::Graphic, LogLevel::Diag, "TcpRequest::closeServer Delayed start; starting <%s>",
                next.name.c_str());
            startRequest(next);
            break;
        }
        log->Log(LogCat::Graphic, LogLevel::Diag,
            "TcpRequest::closeServer Canceling delayed start due to no subscribers...");
        // The parked load was counted when it was queued.
        if (next.url)
            next.url->decLoadingCount();
    }
    // The request may be free now: queued loads may start.
    m_broker.wake();
}

void TcpRequest::frameReady(bool ok, bool motion)
{
    // The first result of a load, good or bad, starts the statistics; startRequest rearms the
    // flag.
    if (!m_statsStarted.exchange(true)) {
        m_statsStartSec = wallSeconds();
        resetStats(true);
    }
    m_broker.response(this, ok, motion);
}

void TcpRequest::redirect(const GfString& location)
{
    Logger* log = Logger::Instance();
    const GfString name = getName();
    m_redirectPending = false;
    if (location.empty()) {
        log->Log(LogCat::Graphic, LogLevel::Warn, "Redirect [%s] failed no url", name.c_str());
        return;
    }
    GfString rest = location;
    bool absolute = false;
    for (const char* scheme : { "http://", "HTTP://" }) {
        const std::size_t at = rest.find(scheme);
        if (rest.size() > 6 && at != GfString::npos) {
            rest = rest.substr(at + 7);
            absolute = true;
        }
    }
    // Without this test an https address would be taken for a relative file name.
    if (!absolute && (location.rfind("https://", 0) == 0 || location.rfind("HTTPS://", 0) == 0)) {
        log->Log(LogCat::Graphic, LogLevel::Warn, "Redirect [%s] failed https is not supported", name.c_str());
        return;
    }
    if (absolute) {
        const GfString oldHost = m_host;
        const uint32_t oldPort = m_port;
        const std::size_t slash = rest.find('/');
        GfString host = slash == GfString::npos ? GfString() : rest.substr(0, slash);
        rest = slash == GfString::npos ? GfString() : rest.substr(slash + 1);
        uint32_t port = 80;
        m_hostValid = extractPort(host, port) && isSafeHost(host);
        m_host = host;
        m_port = port;
        m_path.clear();
        // Credentials are for the resource's own server only.
        if ((m_host != oldHost || m_port != oldPort) && !m_user.empty()) {
            log->Log(
                LogCat::Graphic, LogLevel::Warn, "Redirect [%s] to another host: credentials not sent", name.c_str());
            // Gone for the rest of this load, even if a later redirect leads back; startRequest
            // sets them anew.
            m_user.clear();
            m_password.clear();
        }
    } else if (!rest.empty() && rest[0] == '/') {
        // From the server's root: the request line puts its own "/" first.
        m_path.clear();
        rest.erase(0, 1);
    }
    m_file = URL::encode(rest);
    if (m_file.empty()) {
        log->Log(LogCat::Graphic, LogLevel::Warn, "Redirect [%s] failed Header without file", name.c_str());
        return;
    }
    if (++m_redirectCount <= c_maxRedirects) {
        m_redirectPending = true;
        kvSemGive(m_requestSem.get());
    } else {
        log->Log(LogCat::Graphic, LogLevel::Warn, "Redirect [%s] failed Max Redirect", name.c_str());
    }
}

void TcpRequest::retryHttp11()
{
    // The first call counts to 1 and retries, the second counts to 2 and is refused.
    if (++m_http11Retries < 2) {
        m_retryPending = true;
        kvSemGive(m_requestSem.get());
    } else {
        Logger::Instance()->Print("Not retrying with http 1.1 any more");
    }
}

void TcpRequest::replyHeaderEnded()
{
    m_awaitingHeader = false;
    m_idleTicks = 0;
}

void TcpRequest::receivedData()
{
    if (!m_awaitingHeader.load())
        m_idleTicks = 0;
}

void TcpRequest::timerDone(int id)
{
    if (id == c_watchdogTimer) {
        // The count must exceed the limit, so the connection is closed on tick c_watchdogTicks +
        // 1; the logged time adds the same one.
        if (++m_idleTicks > c_watchdogTicks) {
            Logger* log = Logger::Instance();
            if (m_awaitingHeader.load())
                log->Log(LogCat::Graphic, LogLevel::Warn,
                    "TcpRequest::timerDone [%s] the reply's header did not end within %u s: closed", getName().c_str(),
                    static_cast<unsigned>((c_watchdogTicks + 1) * c_watchdogMs / 1000));
            log->Log(
                LogCat::Graphic, LogLevel::Diag, "TcpRequest::timerDone %d [%s]", m_socket.load(), getName().c_str());
            m_status = TimedOut;
            closeSocket();
        }
        // Catches a stop that came before the socket was open, when stopRequest had nothing to
        // close.
        if (m_stop.load())
            closeSocket();
    } else if (id == c_statsTimer) {
        // Sent once more after the load ended or was stopped, but then no new period is begun.
        sendStats();
        if (!m_done.load() && !m_stop.load())
            resetStats(false);
    }
}

void TcpRequest::resetStats(bool announce)
{
    m_frames = 0;
    if (announce)
        CommandParser::getInstance()->command(0, GfString("^TXT-1051,0,0fps|0:00:00:00"));
    timerStop(c_statsTimer);
    timerStart(c_statsMs, 1, c_statsTimer);
}

void TcpRequest::sendStats()
{
    // Counted from the load's first result, not from the connect. 90061 seconds give 1501 minutes,
    // 25 hours and 1 day, shown as 1:01:01:01.
    const int64_t elapsed = wallSeconds() - m_statsStartSec.load();
    const int64_t minutes = elapsed / 60;
    const int64_t hours = minutes / 60;
    const int64_t days = hours / 24;
    char text[96];
    std::snprintf(text, sizeof text, "^TXT-%u,0,%dfps|%lld:%02lld:%02lld:%02lld", c_statsAddress, m_frames.load() / 4,
        static_cast<long long>(days), static_cast<long long>(hours % 24), static_cast<long long>(minutes % 60),
        static_cast<long long>(elapsed % 60));
    CommandParser::getInstance()->command(0, GfString(text));
}
