// One fetch connection of the image broker (see URL.h). A request takes a
// load, connects to the resource's server (4 attempts), lets its protocol
// handler send the request and read the reply, follows redirects (at most 5
// a load), and hands the result to the broker, all on its own receive thread
// "TcpRequestRx". Requests are made by the broker on demand, reused load
// after load, and joined when the broker goes.
//
// Timers: id 0, every 1500 ms while connected, the watchdog that closes a
// connection silent for 30 s (status 4); id 1, 4 s after the first result of
// a load, the frame-rate text of address 1051 on port 0. Until an HTTP
// reply's header has ended, received bytes do not hold the watchdog off: a
// server that trickles its header keeps a request (of the 16 that every
// server shares) for at most those 30 s.
//
// Nominal seconds (the connect, refill, watchdog and retry waits) are scaled
// by kvTimeScale(), so tests run them in milliseconds.
//
// Threads and locks: the broker thread starts and parks loads under the
// broker mutex, then m_loadMutex; the receive thread ends loads under
// m_loadMutex. m_mutex guards the socket and the receive buffer for each
// send, refill and direct read; closeSocket shuts the socket down before it
// takes m_mutex, so any thread can cut a blocked read short. Flags polled
// across threads are atomics.
#pragma once

#include "base/GfString.h"
#include "base/NamedThread.h"
#include "base/TimerInterface.h"
#include "internet/ResourceEntry.h"
#include "kv/KvLockPtr.h"

#include <atomic>
#include <cstdint>
#include <memory>

class FtpProto;
class HttpProto;
class ImageBroker;
class Proto;
class State;
class TimerManager;
class URL;

class TcpRequest : public TimerInterface {
public:
    enum Status : int { Ok = 0, OpenFailed = 1, SendFailed = 2, ReceiveFailed = 3, TimedOut = 4 };
    static constexpr int c_openAttempts = 4;
    static constexpr int c_maxRedirects = 5;
    static constexpr int c_rxBufferSize = 1024;
    static constexpr uint32_t c_watchdogMs = 1500;
    static constexpr int c_watchdogTicks = 19;
    static constexpr uint32_t c_statsMs = 4000;
    static constexpr uint16_t c_statsAddress = 1051;
    // The pause before a motion-JPEG stream that broke off is reopened.
    static constexpr long c_motionRetryMs = 250;

    TcpRequest(ImageBroker& broker, TimerManager& timers = programTimers());
    ~TcpRequest() override;
    TcpRequest(const TcpRequest&) = delete;
    TcpRequest& operator=(const TcpRequest&) = delete;

    // Broker side.
    void startRequest(const ResourceEntry& entry);
    void markDelayedStart(const ResourceEntry& entry);
    // Starts the load now when idle, else parks it; under the broker mutex.
    void takeLoad(const ResourceEntry& entry);
    void stopRequest();
    bool isDone() const { return m_done.load(); }
    // The current, last or parked load is of url.
    bool refersTo(const URL* url);
    std::shared_ptr<URL> getUrl();
    const State* getState();
    GfString getName();
    unsigned long getImageGroup();
    void countFrame() { ++m_frames; }

    // Handler side.
    void frameReady(bool ok, bool motion);
    void redirect(const GfString& location);
    void retryHttp11();
    int read(uint8_t* buffer, int n);
    int readBytesToBuffer(uint8_t* buffer, int n);
    void sendBytes(const uint8_t* buffer, int length);
    // The reply's own header has ended: from now on every read holds the
    // watchdog off.
    void replyHeaderEnded();
    Proto* proto() const { return m_proto; }

    int getStatus() const { return m_status.load(); }
    void setStatus(int status) { m_status.store(status); }
    bool isStopped() const { return m_stop.load(); }
    // A motion-JPEG stream broke off: reconnect without the broker.
    void setRetryMotion() { m_retryMotion.store(true); }
    // The dotted address of the connected server, empty without one.
    GfString peerAddress();
    // The connection's target, for tests and logs.
    GfString getHost();
    uint32_t getPort();
    GfString getPath();
    GfString getFile();

    void timerDone(int id) override;

    // A host text as given ("name" or "name:port"), split; false for a port
    // that is not a number from 1 to 65535.
    static bool extractPort(GfString& host, uint32_t& port);
    // A host may go into a request line and a header: printable ASCII only,
    // no blanks.
    static bool isSafeHost(const GfString& host);

private:
    // Bytes came: the watchdog starts again, unless the reply's header is
    // still awaited.
    void receivedData();
    void runRx();
    void openServer();
    void closeServer();
    void resetStats(bool announce);
    void sendStats();

    // The connection (TcpRequestSocket.cpp).
    int openSocket();
    int establishTCPConnection(const GfString& host, uint32_t port);
    bool isConnected(int fd, int seconds);
    void getMoreData();
    void closeSocket();

    ImageBroker& m_broker;
    std::unique_ptr<HttpProto> m_httpProto;
    std::unique_ptr<FtpProto> m_ftpProto;
    Proto* m_proto = nullptr;

    // The current load, and the one parked behind it; under m_loadMutex.
    KvMutexPtr m_loadMutex;
    ResourceEntry m_load;
    bool m_delayedStart = false;
    ResourceEntry m_delayed;

    // The connection's parameters, written by the broker thread before the
    // receive thread is woken, and by redirects on the receive thread.
    GfString m_host;
    uint32_t m_port = 80;
    GfString m_path;
    GfString m_file;
    GfString m_user;
    GfString m_password;
    std::atomic<bool> m_redirectPending { false };
    std::atomic<bool> m_retryPending { false };
    std::atomic<bool> m_retryMotion { false };
    // The host is one to connect to (a valid port, printable).
    bool m_hostValid = true;
    // The last connect check was refused outright.
    std::atomic<bool> m_refused { false };
    int m_redirectCount = 0;
    KvSemPtr m_requestSem;
    std::atomic<int> m_status { Ok };
    std::atomic<int> m_idleTicks { 0 };
    // An HTTP request was sent and its reply's header has not ended yet.
    std::atomic<bool> m_awaitingHeader { false };

    int m_rxCount = 0;
    int m_rxPos = 0;
    uint8_t m_rxBuffer[c_rxBufferSize] = {};
    KvMutexPtr m_mutex;
    // Serialises the closers, so a descriptor is never shut down after it
    // was closed (and its number reused).
    KvMutexPtr m_closeMutex;
    std::atomic<int> m_rxState { 0 };
    NamedThread m_rxThread;
    std::atomic<int> m_socket { -1 };

    std::atomic<bool> m_done { true };
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_frames { 0 };
    std::atomic<int64_t> m_statsStartSec { 0 };
    std::atomic<bool> m_statsStarted { false };
    int m_http11Retries = 0;
};
