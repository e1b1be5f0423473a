// What the mesh pages ask of the control link's mesh transport and the radio
// module it drives: the radio's identity and network values, its statistics
// survey, its network scan and the networks found. The program's is
// VorpMeshRadio; tests give their own.
#pragma once

#include <cstdint>
#include <string>

class MeshRadio {
public:
    // The mask of updateTransportSettings that makes the mesh transport
    // re-read the extended PAN id and the AES key.
    static constexpr uint32_t c_meshTransport = 8;

    struct Status {
        int channel = 0;
        uint16_t panId = 0;
        uint16_t parentId = 0;
        long latency = 0;
        uint8_t parentLink = 0;
        uint8_t gatewayLink = 0;
        uint32_t gatewayLinkSamples = 0;
        uint8_t eui64[8] {};
        uint8_t gatewayEui64[8] {};
        std::string gatewayIp = "0.0.0.0";
        std::string firmwareVersion;
    };
    // One network of the scan: its extended PAN id as printable text.
    struct Network {
        std::string extPanId;
        int channel = 0;
        bool flag = false;
    };

    virtual ~MeshRadio() = default;

    // A control-link manager with a mesh transport.
    virtual bool hasTransport() = 0;
    // The transport drives a radio module.
    virtual bool hasRadio() = 0;
    // All zero without a radio.
    virtual Status status() = 0;
    virtual bool statisticsRunning() = 0;
    virtual bool networkScanRunning() = 0;
    virtual void enableStatistics(bool on) = 0;
    // Clears the radio's list of networks.
    virtual void startNetworkScan() = 0;
    // False when the radio has no network at index.
    virtual bool networkEntry(int index, Network& out) = 0;
    virtual void updateTransportSettings(uint32_t mask) = 0;
};
