// The control link over the ZigBee mesh: Vorp messages travel as Wexa short
// messages, joined into one Incap transmission of the radio interface; a
// gateway on the mesh relays them to the master and answers for the master's
// and its own IP address (the proxy information).
#pragma once

#include "vorp/VorpExtendedAddress.h"
#include "vorp/VorpTransport.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class QelPacketMsg;
class VorpZigBeeInterface;
struct zigbeeNetwork;

class VorpZigBeeTransport : public VorpTransport {
public:
    static constexpr int c_receiveSize = 2069;
    static constexpr uint16_t c_cmdProxyRequest = 0x0294;
    static constexpr uint16_t c_cmdProxyResponse = 0x0214;

    // The interface is not owned.
    VorpZigBeeTransport(const char* name, VorpZigBeeInterface* radio);
    ~VorpZigBeeTransport() override;

    int getBatchSize() override { return 600; }
    const char* getMasterIp() override;
    VorpExtendedAddress* getPhyAddress() override { return &m_address; }
    uint32_t getConnectionStatus() override;
    int getReservedTimeout() override { return 50; }
    int getReservedMode() override { return 3; }
    int Send(KvMsg** msgs, int count) override;
    int Transmit(uint8_t* frame, int length, VorpExtendedAddress* destination) override;
    int makeConnection() override;
    void breakConnection() override;
    uint8_t getHeaderVersion() override { return 2; }
    int getSwapAttempts() override { return 1; }
    void onMessageRXEvent(uint8_t* frame, int payloadLength) override;
    void onBasicMessageEvent(uint8_t* header, int length) override;
    virtual void onShortMessageEvent(uint8_t* payload, int length);

    void setConnectionInfo(const char* extPanId, const char* aesKeyText);
    // The extended PAN id the radio is joined with (up to 8 characters).
    std::string getExtPanId();
    // Sixteen hexadecimal pairs with single separators (47 characters); an
    // all-zero key counts as none.
    static bool convertAesKey(const char* text, uint8_t* key);
    std::string getGatewayIp();
    int getDownloadProgress();
    void enableStatistics(bool on);
    void startNetworkScan();
    void startNeighborScan();
    int getMeshNetworkEntry(zigbeeNetwork* out, int index);
    void generateRequestProxyInfo();
    // The master's blink does not cross the mesh: one made here keeps the
    // device's link alive, delivered to the stack as the master's.
    void generateBlink(uint16_t device);
    static constexpr int c_blinkSize = 36;
    static constexpr uint64_t c_blinkMs = 5000;
    void wantConnection(bool on) { m_connect = on; }
    bool usesAesKey() const { return m_useAes; }
    bool statisticsEnabled() const { return m_statistics; }
    // The radio it drives, null on a transport without one.
    VorpZigBeeInterface* getRadio() const { return m_radio; }

    // One pass of the run loop: radio, events, connection upkeep.
    void runOnce();

protected:
    void run() override;

private:
    QelPacketMsg* convertMessage(KvMsg* msg);
    QelPacketMsg* combineMessages(QelPacketMsg* gathered, QelPacketMsg* next);
    bool takeProxyResponse(const uint8_t* data, int length);
    bool masterReachable() const;

    VorpZigBeeInterface* m_radio;
    VorpExtendedAddress m_address {};
    uint8_t m_receive[c_receiveSize] {};
    std::mutex m_settingsLock;
    char m_extPanId[9] {};
    uint8_t m_aesKey[16] {};
    std::atomic<bool> m_useAes { false };
    bool m_lastReachable = false;
    uint64_t m_connectDue = 0;
    uint64_t m_statusLogDue = 0;
    uint16_t m_messageId = 1;
    uint64_t m_blinkDue = 0;
    uint8_t m_blinkToggle = 0;
    std::atomic<bool> m_firstOnline { true };
    std::mutex m_proxyLock;
    std::string m_masterIp;
    std::string m_gatewayIp;
    std::atomic<bool> m_proxyValid { false };
    std::atomic<bool> m_statistics { false };
    uint64_t m_statisticsDue = 0;
};
