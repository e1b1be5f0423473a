// The mesh pages' radio: the mesh transport of the platform's control-link
// manager and its radio module, looked up on every call since the manager
// may come and go.
#pragma once

#include "setup/mesh/MeshRadio.h"

class VorpZigBeeInterface;
class VorpZigBeeTransport;

class VorpMeshRadio : public MeshRadio {
public:
    // The control link's mesh transport, or the one given (not owned).
    explicit VorpMeshRadio(VorpZigBeeTransport* transport = nullptr)
        : m_transport(transport)
    {
    }

    bool hasTransport() override { return transport() != nullptr; }
    bool hasRadio() override { return radio() != nullptr; }
    Status status() override;
    bool statisticsRunning() override;
    bool networkScanRunning() override;
    void enableStatistics(bool on) override;
    void startNetworkScan() override;
    bool networkEntry(int index, Network& out) override;
    void updateTransportSettings(uint32_t mask) override;

    // The extended PAN id text of a network record: up to its NUL, printable
    // characters only, so a raw byte never reaches a page or the settings.
    static std::string cleanExtPanId(const char* text, size_t size);

private:
    VorpZigBeeTransport* transport();
    VorpZigBeeInterface* radio();

    VorpZigBeeTransport* m_transport;
};
