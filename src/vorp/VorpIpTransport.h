// The panel's link to its master over IP, in one of five modes: auto (wait
// for a master's blink on UDP port 1319, then a TCP client to its source),
// URL (a TCP client to the configured master), listen (a TCP server on port
// 1319 taking the first master that connects), URL-UDP (datagrams to the
// configured master, every message acknowledged) and RQT (datagrams with
// master discovery). It is the most derived layer of VorpTransport ->
// VorpEncryptTransport -> VorpRQTTransport, so every IP link authenticates,
// ciphers and takes part in discovery.
//
// The wired interface: every socket is bound to the transport's interface
// (the one the manager names, else the platform's wired port: P7_ETH on a
// host, "eth0" by default), and the transport connects only while that
// interface has an IPv4 address.
//
// Threads: the transport's own thread runs the link (run): it connects,
// reads, parses, answers, keeps the 30 s silence time-out and reconnects
// after 2, 4 or 8 s. Transmit runs on the stack's thread and on the
// transport's own. Only the transport's thread opens and closes sockets;
// other threads (settings, Disconnect, stop) set flags and wake it through
// a wake descriptor that every wait of the thread polls beside its socket.
// Each socket has a mutex held while it is opened, closed or written, so a
// send never meets a descriptor that is being closed. Waits use poll, so
// any descriptor number works. Nominal waits are scaled (kvScaledMs); the
// time-outs run on the protocol library's clock (VorpTimer).
//
// Lock order: a socket's mutex, then the settings mutex; neither is held
// while calling out to the stack or the listeners.
#pragma once

#include "kv/KvLockPtr.h"
#include "vorp/VorpHeartbeat.h"
#include "vorp/VorpRQTTransport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

struct KvMutex;

class VorpIpTransport : public VorpRQTTransport {
public:
    static constexpr int c_receiveSize = 2087;
    static constexpr int c_urlSize = 100;
    // Nominal waits of the link loop, in milliseconds.
    static constexpr long c_idleWaitMs = 5000;
    static constexpr long c_readWaitMs = 1000;
    static constexpr long c_breakPauseMs = 1000;
    static constexpr long c_connectWaitMs = 10000;
    // A master that takes no data for this long is dropped.
    static constexpr int c_sendTimeoutMs = 2000;

    enum Mode : int { ModeAuto = 1, ModeUrl = 2, ModeListen = 3, ModeUrlUdp = 4, ModeRqt = 5 };

    explicit VorpIpTransport(const char* name);
    ~VorpIpTransport() override;

    void Connect() override;
    void Disconnect() override;
    bool supportsAddressSwap() override { return m_mode == ModeUrl; }
    void setSystemNumber(uint16_t system) override;
    void setInterfaceName(const char* name) override;
    const char* getMasterIp() override;
    VorpExtendedAddress* getPhyAddress() override { return GetHardwareAddress(); }
    VorpExtendedAddress* GetHardwareAddress();
    int getReservedTimeout() override { return 60000; }
    int getReservedMode() override { return 1; }
    bool isInterfaceUp() override;
    int Transmit(uint8_t* frame, int length, VorpExtendedAddress* destination) override;
    int makeConnection() override;
    void breakConnection() override;
    uint8_t getHeaderVersion() override { return 2; }
    int getSwapAttempts() override;
    void onMessageRXEvent(uint8_t* frame, int payloadLength) override;
    void onBasicMessageEvent(uint8_t* header, int length) override;

    virtual void SetConnectionMode(int mode);
    virtual int getConnectionMode() { return m_mode; }
    virtual void getMasterAddressText(char* buffer, size_t size);
    virtual void SetMasterURL(const char* text);
    virtual void setMasterPort(uint16_t port);
    // The master's address and port as one setting, as the manager applies
    // them: the URL's host (a port in the URL gives way to the port given)
    // and the port. A change of either or both breaks the link once, where
    // SetMasterURL would; in two steps the host alone would first pair
    // with 1319, and the link could reconnect there before the port came.
    virtual void setMaster(const char* url, uint16_t port);
    virtual void getMacAddress(char* buffer, size_t size);
    virtual void setMacAddress(const char* text);
    virtual void setConnectionStatus(uint32_t status) { m_connectStatus = status; }

    std::string getMasterURL();
    uint16_t getMasterPort();
    // The interface the sockets bind to and whose address counts.
    std::string wiredInterface();

protected:
    void run() override;
    void onStopRequest() override;
    // Waits a nominal time (scaled); stop ends it early, and so does a
    // connection request when untilConnect is set. Tests watch the waits here.
    virtual void pauseFor(long nominalMs, bool untilConnect = false);

private:
    // Waits up to a nominal time for events on fd: 1 ready, 0 time over, -1
    // cut short by stop or a link change.
    int waitFor(int fd, short events, long nominalMs);
    void wake();

    int autoConnect();
    int urlConnect();
    int passiveConnect();
    int urlUDPConnect();
    int rqtConnect();
    // The URL modes go to the master they were given: auto and listen mode
    // leave the address of the master they found in the URL in use.
    void useConfiguredMaster();
    // The master's address from the master URL into the master socket address.
    uint32_t LookupMasterURL();
    int openTcpSocket();
    int openListenSocket();
    int acceptTcpSocket();
    int openUdpSocket();
    // Each true when a socket was open.
    bool closeTcpSocket();
    bool closeUdpListenSocket();
    // Bytes read into buffer, 0 for nothing usable, -1 when nothing came.
    int getPacket(uint8_t* buffer, int size, long waitMs);
    // A datagram from a master other than the one known is none of ours.
    bool fromOtherMaster(const sockaddr_in& from);
    bool datagramMode() const { return m_mode == ModeUrlUdp || m_mode == ModeRqt; }
    // The connection event goes out before the text event of the connect
    // routine: the stack makes the transport current on the first, so the
    // listeners hear the second.
    void becomeConnected(uint32_t& before);
    void postConnectEvent(uint32_t before);
    void postText(int code, const char* format);
    void generateIpResponse(const uint8_t* query);
    void generateDnsResponse(const uint8_t* query);
    // Answers a query with a frame of the given command and data.
    void answerQuery(const uint8_t* query, uint16_t command, const std::string& data);
    void writeHeartbeat();
    void storeUrl(const char* host, uint16_t port);
    // True when the configured master changed (and the URL in use with it).
    bool storeConfiguredMaster(const char* function, int line, const char* host, uint16_t port);
    // What a new configured master means for the link in each mode.
    void masterChanged();

    std::atomic<int> m_mode { ModeAuto };
    std::atomic<int> m_tcpSocket { -1 };
    std::atomic<int> m_udpSocket { -1 };
    KvMutexPtr m_tcpMutex;
    KvMutexPtr m_udpMutex;
    int m_wakeFd = -1;
    std::atomic<bool> m_modeChanged { false };
    uint64_t m_passes = 0;
    uint8_t m_receive[c_receiveSize] = {};

    KvMutexPtr m_settingsMutex;
    // Under m_settingsMutex. The URL in use (the configured one, or the
    // address of the master found), its port, and the master the manager
    // configured, which auto mode alone follows blinks of.
    std::string m_masterUrl;
    uint16_t m_masterPort = c_vorpPort;
    std::string m_configuredUrl;
    uint16_t m_configuredPort = c_vorpPort;
    char m_masterIpText[c_urlSize + 1] = "0.0.0.0";
    uint8_t m_mac[6] = {};
    VorpExtendedAddress m_ownAddress {};
    VorpHeartbeat m_heartbeatFile;
};
