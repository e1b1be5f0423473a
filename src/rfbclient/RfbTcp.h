// The TCP side of one remote-desktop connection.
//
// connectToServer starts the transmit thread "RfbTcpTx": it opens the socket
// (a connect of at most 10 s), runs the protocol's handshake, starts the receive
// thread "RfbTcpRx" and then sends the queued client messages in order. The
// receive thread reads one message type byte at a time and has the protocol
// parse the message. Either thread, on leaving, stops the other, sets the
// error flag and (through setError) the buffer state 5.
//
// Reads go through RfbSocketReader, which also waits on the frame buffer's
// wake pipe: 10 s of silence marks the socket idle (the manager's next poll
// then asks for a full update), 10 s more is a lost connection.
//
// One object serves every reconnection of its frame buffer; a new attempt
// first joins the threads of the last one.
#pragma once

#include "base/GfString.h"
#include "base/NamedThread.h"
#include "rfbclient/RfbSocketReader.h"
#include "rfbclient/RfbStream.h"

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class RfbBuffer;

class RfbTcp : public RfbStream {
public:
    static constexpr long c_idleMs = RfbSocketReader::c_idleMs;
    // The longest a connect may take (nominal, scaled by kvTimeScale()).
    static constexpr long c_connectMs = 10000;

    RfbTcp(RfbBuffer* owner, const GfString& host, unsigned port);
    ~RfbTcp() override;
    RfbTcp(const RfbTcp&) = delete;
    RfbTcp& operator=(const RfbTcp&) = delete;

    void connectToServer();
    void dropConnectionToServer();

    uint8_t* readBytes(uint8_t* out, int n) override;
    int readCounted(uint8_t* out, int n) override;
    void sendDirect(const void* data, unsigned len) override;
    void queueSend(const void* data, unsigned len) override;
    bool hasError() const override { return m_error.load(); }

    void pollUpdate();
    void resumeUpdates();
    void pauseUpdates();
    // Server messages the receive thread has handled, request included.
    unsigned messagesRead() const { return m_messagesRead.load(); }
    bool idle() const { return m_reader.idle(); }
    void setError(bool error);
    const GfString& host() const { return m_host; }
    unsigned port() const { return m_port; }
    // Whether either thread of the last attempt still runs.
    bool running() const { return m_txState.load() != 2 || m_rxState.load() != 2; }

private:
    void runTx();
    void runRx();
    void openServer();
    int openSocket();
    int establishTCPConnection();
    // 0 once connected, else the errno of the failure (ETIMEDOUT when the
    // time ran out, ECANCELED when the transmit thread was stopped).
    int connectWithin(int fd, const sockaddr_in& address);
    void closeSocket();
    void flushTx();
    void stopTx();
    void joinThreads();
    void waitTxRx();
    void drainPipe();

    RfbBuffer* m_buffer;
    GfString m_host;
    unsigned m_port;
    std::atomic<bool> m_error { true };
    std::mutex m_txMutex;
    std::condition_variable m_txWake;
    std::deque<std::vector<uint8_t>> m_txQueue;
    std::mutex m_socketMutex;
    RfbSocketReader m_reader;
    std::atomic<int> m_txState { 2 };
    std::atomic<int> m_rxState { 2 };
    std::atomic<bool> m_updatesOn { true };
    std::atomic<unsigned> m_messagesRead { 0 };
    std::atomic<int> m_socket { -1 };
    // Serialises connectToServer, dropConnectionToServer and destruction.
    std::mutex m_threadsMutex;
    NamedThread m_txThread;
    NamedThread m_rxThread;
};
