// The protocol stack: it joins the panel's protocol devices to the
// transports.
//
// Devices are filed by device number; one that has none yet waits in the
// unconfigured list until the master assigns one (DynamicAddress_MD).
// Incoming messages arrive on the receiving transport's thread and go to the
// device they are addressed to (broadcasts to every numbered device). The
// stack's own thread ("tVorpIpStackRun") takes the devices' due messages,
// sends them on the current transport and keeps those that wait for an
// acknowledgement for their retries (250, 500, 1000, 2000 ms apart, then
// dropped); once a second it re-files renumbered devices, runs the devices'
// time-outs and gives up on an address swap the master never confirmed.
//
// The current transport is the connected, available one of highest
// priority. Moving to another one is either an address swap (both support
// it, same swap group: the master is asked to move the devices, their
// messages are held until it confirms, at most 20 s) or going offline on the
// old link and online on the new one.
//
// Lock order: the mode mutex, the transport list, the unconfigured list, the
// device map, the current transport; the devices' own locks come after the
// lists. Devices are called with the map (or the list) read-locked and must
// not re-enter addListener, deleteListener or ChangeDeviceNumber from those
// calls. The current transport's lock only keeps a send and a change of
// transport apart and is held around nothing else: reading which transport
// is current takes no lock, so a device may ask the stack about the link
// from any of its calls, and a transport may ask for device records while
// it sends. The lock of the waiters for sent queues (waitForSent) comes
// last: under it the stack reads only the devices' queue sizes and the
// current transport's status.
//
// The stack owns neither devices nor transports. Devices leave the stack
// (setStack(nullptr) or their destructor) before it goes; transports' threads
// are stopped before it goes.
#pragma once

#include "kv/CKvThread.h"
#include "kv/KvLockPtr.h"
#include "vorp/VorpHeartbeat.h"
#include "vorp/VorpStackDeviceInterface.h"
#include "vorp/VorpStackTransportInterface.h"
#include "vorp/VorpTimer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

class KvMsg;
struct KvLogger;
struct KvMutex;
struct KvReadWrite;
struct KvSem;
class VorpDeviceStackInterface;
class VorpTransport;

class VorpStack : public CKvThread,
                  public VorpTimer,
                  public VorpStackTransportInterface,
                  public VorpStackDeviceInterface {
public:
    static constexpr int c_maxBatch = 30;
    static constexpr uint64_t c_swapTimeoutMs = 20000;
    static constexpr uint64_t c_checkIntervalMs = 1000;
    // Nominal: the pause that lets offline messages out before a link change,
    // and the longest wait for a device's queue to be sent before the
    // transports are switched off (scaled by kvTimeScale).
    static constexpr long c_linkChangePauseMs = 1000;
    static constexpr long c_idleWaitMs = 1000;
    static constexpr int c_threadStackSize = 64000;

    VorpStack();
    ~VorpStack() override;

    // Registers the stack with the transport and files it by priority
    // (highest first; before older entries of the same priority).
    void addTransport(VorpTransport* transport, uint8_t priority, uint8_t swapGroup);
    // Starts every transport's thread ("tVorp" + its name), then the stack's.
    void start(int priority);

    // What devices ask.
    bool getConnectionStatus() override;
    uint16_t getSystemNumber() override { return m_systemNumber; }
    void setSystemNumber(uint16_t system) override;
    int ChangeDeviceNumber(VorpDeviceStackInterface* device, uint16_t number) override;
    VorpExtendedAddress* getPhyAddress() override;
    void addListener(VorpDeviceStackInterface* device) override;
    void deleteListener(VorpDeviceStackInterface* device) override;
    void wake() override;
    bool waitForSent(VorpDeviceStackInterface* device, long waitMs) override;
    // The threads in waitForSent now (diagnostics).
    int sentWaiters();

    // What transports ask.
    void onTransportEvent(int code, uintptr_t datum, uint16_t device) override;
    void onMessageEvent(uint8_t* header, int length) override;
    bool getEncryptData(uint16_t device, VorpEncryptData* data) override;
    bool setEncryptData(uint16_t device, const VorpEncryptData* data) override;
    uint16_t getDeviceInfo(uint16_t device, uint8_t objectId, VorpDeviceInfo* info) override;
    // At most once a second; earlier calls return at once.
    void checkStackTimeout() override;

    const char* getMasterIp();
    const char* getCurrentTransportName();
    VorpTransport* getCurrentTransport() { return m_current; }
    bool swapInProgress() { return m_swapSource.load() != nullptr; }
    // 0 sent, -1 sent and waiting for an acknowledgement, -2 not sent.
    int SendTheMessage(KvMsg** msgs, int count);
    // Device 0: every numbered device, then every unconfigured one.
    void forwardEvent(int event, int datum, uint16_t device);
    // One send pass over every device; true when a message was sent or dropped.
    bool checkForMessages();
    // Chooses the current transport and tells the others to connect or not.
    void checkModes();
    void setMessageHold(bool hold);

protected:
    void run() override;
    void onStopRequest() override;

private:
    struct TransportEntry {
        VorpTransport* transport;
        uint8_t priority;
        uint8_t swapGroup;
    };

    // Sends one batch of a device's due messages; true when one went for good.
    bool sendFrom(VorpDeviceStackInterface* device);
    void goToMode(const TransportEntry* entry);
    void connectTransport(VorpTransport* transport);
    // No current transport, no system; the devices are told the link is gone.
    void dropTransport();
    // Every transport but keep stops delivering to the stack.
    void disconnectTransportRecieve(const VorpTransport* keep);
    // Calls f with the device a number names (0: the first unconfigured one,
    // else the lowest-numbered) under the lists' read locks; false without one.
    template <typename F> bool withDevice(uint16_t number, F&& f);
    struct SentWait {
        enum State { Waiting, Emptied, GivenUp };
        VorpDeviceStackInterface* device;
        State state;
    };
    // At the end of a send pass: a waiter whose device's queue is empty is
    // done, one whose link has gone gives up.
    void endSendPass();
    void refileDevices();
    void writeHeartbeat(uint64_t pass);
    long idleWaitMs();

    KvLogger* m_log;
    std::map<uint16_t, VorpDeviceStackInterface*> m_devices;
    KvReadWritePtr m_devicesLock;
    std::vector<VorpDeviceStackInterface*> m_unconfigured;
    KvReadWritePtr m_unconfiguredLock;
    std::vector<TransportEntry> m_transports;
    KvReadWritePtr m_transportsLock;
    std::atomic<VorpTransport*> m_current { nullptr };
    KvReadWritePtr m_currentLock;
    std::atomic<uint8_t> m_currentPriority { 0 };
    std::atomic<uint8_t> m_currentGroup { 0 };
    std::atomic<uint16_t> m_systemNumber { 0 };
    std::atomic<VorpTransport*> m_swapSource { nullptr };
    std::atomic<uint64_t> m_swapDeadline;
    std::atomic<uint64_t> m_stackTimeout { 0 };
    // The earliest time a message put back for its retry is due; 0 = none.
    std::atomic<uint64_t> m_nextRetry { 0 };
    KvSemPtr m_wake;
    KvMutexPtr m_modeMutex;
    std::mutex m_sentMutex;
    std::condition_variable m_sentPass;
    std::vector<SentWait*> m_sentWaits;
    // Rewritten every fifth pass, at most once a second.
    VorpHeartbeat m_heartbeat { "/var/log/VorpStackThread.log" };
};
