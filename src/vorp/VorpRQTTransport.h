// Master discovery for the IP link: the panel announces its device in
// protocol-3 frames to the multicast group on a schedule that starts fast and
// slows down, answers the masters' announcement requests, and binds to the
// master that claims it (Vorp command 0x010F) or to the master it was bound
// to when that one announces itself again.
//
// Discovery states: -1 not started, 0 a master is known from an earlier
// binding, 1 no master known, 2 the known master has not answered, 3 bound.
// Schedule phases: 1 one announcement within 20 s, 2 ten 3 to 7 s apart, 3
// ten 45 to 75 s apart, 4 every 9 to 11 minutes; 0 none. Times come from the
// protocol library's clock (VorpTimer), which tests move by hand.
//
// Everything here runs on the transport's thread. The master's addresses are
// also read by the thread that sends (Transmit), so they sit behind a mutex
// of their own and are handed out as copies.
#pragma once

#include "kv/KvLockPtr.h"
#include "vorp/VorpEncryptTransport.h"
#include "vorp/VorpExtendedAddress.h"

#include <netinet/in.h>

#include <cstdint>
#include <string>

struct KvMutex;

class VorpRQTTransport : public VorpEncryptTransport {
public:
    static constexpr const char* c_multicastGroup = "239.255.250.251";
    static constexpr uint16_t c_vorpPort = 1319;
    static constexpr uint64_t c_never = ~uint64_t(0);
    static constexpr int c_textLimit = 255;

    enum DiscoveryState : int { NotStarted = -1, MasterKnown = 0, NoMaster = 1, MasterSilent = 2, Bound = 3 };

    explicit VorpRQTTransport(const char* name);
    ~VorpRQTTransport() override;

    void onMessageRXEvent(uint8_t* frame, int payloadLength) override;
    void onBasicMessageEvent(uint8_t* header, int length) override;
    virtual void RQTMasterAnnounce(const uint8_t* payload, int length);

    void setPhase(int phase);
    void setState(int state);
    // The scheduled announcement, when it is due.
    void checkRQT();
    void doRQTDeviceAnnouncement(bool immediate, const VorpExtendedAddress* destination);
    void generateRQTDeviceAnnouncement(int kind, const VorpExtendedAddress* destination);

    int getDiscoveryState() const { return m_discoveryState; }
    int getPhase() const { return m_phase; }
    uint64_t getNextAnnouncement() const { return m_nextAnnouncement; }
    VorpExtendedAddress getMasterAddress();
    std::string getMasterAddressString();

protected:
    void setMasterAddress(const VorpExtendedAddress& address);
    sockaddr_in getMasterSockAddr();
    void setMasterSockAddr(uint32_t address, uint16_t port);
    // Connected by discovery: the status the link loop keeps.
    void setBoundStatus();
    // Drops the bound master and its address, so that the next attempt
    // discovers afresh and hears every master: called when the bound master
    // stayed silent for the transport time-out.
    void forgetMaster();

private:
    // Takes the master of an address record (type 4 or 6) as the bound one.
    void takeMaster(const VorpExtendedAddress& record, uint16_t system);
    void onBind(const uint8_t* header, int length);
    static bool identityOf(const VorpExtendedAddress& record, uint8_t* identity);

    KvMutexPtr m_addressMutex;
    // Under m_addressMutex.
    std::string m_masterAddressText;
    sockaddr_in m_masterSockAddr {};
    VorpExtendedAddress m_masterAddress {};

    uint8_t m_boundIdentity[6] = {};
    uint32_t m_announcements = 0;
    std::atomic<int> m_discoveryState { NotStarted };
    std::atomic<int> m_phase { 0 };
    std::atomic<uint32_t> m_phaseCount { 0 };
    std::atomic<uint64_t> m_nextAnnouncement { c_never };
    char m_discoveryName[c_textLimit + 1] = "Unknown";
};
