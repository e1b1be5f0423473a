// The socket of one web-control client with its receive thread "SrfbTcpRx":
// the handshake, then the client's messages one type byte at a time. Sends
// come from the receive thread and the copier thread.
#pragma once

#include "base/NamedThread.h"
#include "kv/KvUniqueFd.h"
#include "rfbserver/SrfbConnection.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

class SrfbProto;

class SrfbTcp : public SrfbConnection {
public:
    enum : int { c_ErrorRead = 1, c_ErrorSend = 2, c_ErrorRxEnd = 4, c_ErrorConnect = 8 };
    // The time a client has for the whole handshake, authentication included
    // (nominal, scaled as the program's other long waits): a peer that
    // connects and stays silent must not hold a slot.
    static constexpr long c_HandshakeMs = 10000;
    // Within an update, small sends of the updating thread collect up to
    // this many bytes and leave in one system call; the update's end sends
    // the rest.
    static constexpr uint32_t c_StageBytes = 65536;

    // onConnected after a good handshake, onEnded when the receive thread ends.
    SrfbTcp(int socket, SrfbProto* proto, std::function<void()> onConnected, std::function<void()> onEnded);
    ~SrfbTcp() override;
    SrfbTcp(const SrfbTcp&) = delete;
    SrfbTcp& operator=(const SrfbTcp&) = delete;

    void startRx();
    // Shuts the socket down, which ends a blocked read, and joins the thread.
    void stopRx();

    uint8_t* readBytes(uint8_t* buf, int n) override;
    bool hasError() const override { return m_error.load() != 0; }
    void clearBytesSent() override { m_bytesSent = 0; }
    void sendBytes(const void* buf, uint32_t len) override;
    void sendPieces(const iovec* pieces, int count) override;
    void beginUpdate() override;
    void endUpdate() override;
    uint32_t bytesSent() const override { return m_bytesSent.load(); }
    void setError(int code) override;
    int error() const { return m_error.load(); }

private:
    void run();
    int connect();
    // Waits for bytes to read; during the handshake no longer than it has left.
    bool readable();
    // The send loop itself: every byte, or the connection's error.
    void sendNow(const uint8_t* p, uint32_t len);
    void sendStaged();

    KvUniqueFd m_socket;
    SrfbProto* m_proto;
    std::function<void()> m_onConnected;
    std::function<void()> m_onEnded;
    std::atomic<int> m_error { 0 };
    std::atomic<uint32_t> m_bytesSent { 0 };
    std::atomic<int> m_runState { 2 };
    std::atomic<bool> m_shut { false };
    // The thread inside an update (default: none) and its collected bytes.
    std::atomic<std::thread::id> m_stagingThread {};
    std::vector<uint8_t> m_stage;
    bool m_inHandshake = false;
    std::chrono::steady_clock::time_point m_handshakeEnd;
    int m_rxCount = 0;
    int m_rxPos = 0;
    uint8_t m_rx[1024] = {};
    NamedThread m_thread;
};
