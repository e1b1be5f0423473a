// The encryption and discovery layers without a socket: a transport whose
// link is a list of written frames (completed by prepMessage, as the IP
// link's Transmit does, with their destinations), and a stack that holds an
// encryption record and a device-information record per device.
#pragma once

#include "VorpTestTransport.h"

#include "kv/kvBase64.h"
#include "vorp/VorpEncryptData.h"
#include "vorp/VorpEncryptTransport.h"
#include "vorp/VorpRQTTransport.h"

#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

class KeyedStack : public RecordingStack {
public:
    // Hands out a copy of the record; for an unknown device it returns false and leaves the
    // caller's data untouched.
    bool getEncryptData(uint16_t device, VorpEncryptData* data) override
    {
        auto it = find(device);
        if (it == records.end())
            return false;
        *data = it->second;
        return true;
    }
    // Replaces an existing record but never creates one, so addDevice must come first. A refused
    // call does not count in stores.
    bool setEncryptData(uint16_t device, const VorpEncryptData* data) override
    {
        auto it = find(device);
        if (it == records.end())
            return false;
        it->second = *data;
        ++stores;
        return true;
    }
    // A device with its first record and credentials.
    void addDevice(uint16_t device, const char* user = "", const char* password = "")
    {
        VorpDeviceInfo info;
        info.deviceId = 0x0456;
        std::strcpy(info.manufacturer, "Maker");
        std::strcpy(info.name, "Panel");
        std::strcpy(info.version, "1.0.0");
        devices[device] = info;
        VorpEncryptData record;
        std::strcpy(record.user, user);
        std::strcpy(record.password, password);
        // The Base64 forms are derived from the plain user and password, so those have to be
        // filled in first.
        kvBase64Encode(record.userBase64, record.user);
        kvBase64Encode(record.passwordBase64, record.password);
        records[device] = record;
    }
    // Device 0 is swapped for the first entry before the base class looks it up; with no devices
    // it is passed on as 0.
    uint16_t getDeviceInfo(uint16_t device, uint8_t objectId, VorpDeviceInfo* info) override
    {
        if (device == 0 && !devices.empty())
            device = devices.begin()->first;
        return RecordingStack::getDeviceInfo(device, objectId, info);
    }

    std::map<uint16_t, VorpEncryptData> records;
    int stores = 0;

private:
    // Device 0 is the first device.
    std::map<uint16_t, VorpEncryptData>::iterator find(uint16_t device)
    {
        // The map is ordered, so with devices 25 and 30 device 0 means 25. When the map is empty
        // begin() equals end(), and the callers' check for a missing record covers device 0 too.
        return device == 0 ? records.begin() : records.find(device);
    }
};

struct WrittenFrame {
    std::vector<uint8_t> bytes;
    // Held as a copy, since the pointer given to Transmit need not outlive that call; empty when
    // no destination was given.
    std::optional<VorpExtendedAddress> destination;
};

// Puts the layer under test on top of a link made of memory: Transmit collects what the layer
// sends, and feed plays the part of arriving data.
template <class Layer> class LayerTransport : public Layer {
public:
    explicit LayerTransport(const char* name = "Ethernet")
        : Layer(name)
    {
        address.type = VorpExtendedAddress::Ipv4;
        address.length = 4;
        const uint8_t ip[4] = { 10, 77, 0, 1 };
        std::memcpy(address.address, ip, 4);
    }
    // Stopping here, while this class's overrides and members still exist, matters because by the
    // time the base destructor runs they are gone.
    ~LayerTransport() override { this->stop(); }

    void run() override { }
    VorpExtendedAddress* getPhyAddress() override { return &address; }
    int getReservedTimeout() override { return 60000; }
    int getReservedMode() override { return 1; }
    int Transmit(uint8_t* frame, int length, VorpExtendedAddress* destination) override
    {
        // prepMessage completes the frame in place and may lengthen it, so it works on a copy with
        // headroom and the caller's frame stays as it was.
        std::vector<uint8_t> buffer(size_t(length) + VorpTransport::c_prepHeadroom);
        std::memcpy(buffer.data(), frame, size_t(length));
        const int size = this->prepMessage(buffer.data(), length);
        // A size of 0 means no frame was made: nothing is recorded and the sender sees a failure.
        if (size == 0)
            return -1;
        buffer.resize(size_t(size));
        std::lock_guard lock(m_mutex);
        written.push_back({ buffer, destination ? std::optional(*destination) : std::nullopt });
        return size;
    }
    int makeConnection() override { return 0; }
    void breakConnection() override { }
    uint8_t getHeaderVersion() override { return 2; }

    void feed(const std::vector<uint8_t>& bytes) { this->onDataEvent(bytes.data(), int(bytes.size())); }
    // Empties the list as it returns it, so each call yields just the frames written since the one
    // before.
    std::vector<WrittenFrame> take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(written, {});
    }
    // Sets the status directly, without going through makeConnection or breakConnection.
    void setConnected(bool on)
    {
        this->m_connectStatus = on ? VorpTransport::StatusConnected : VorpTransport::StatusNotConnected;
    }
    bool connectWanted() const { return this->m_connect; }
    bool disconnectWanted() const { return this->m_disconnect; }
    // Resets both flags, so that a later check sees only requests made after this point.
    void clearRequests()
    {
        this->m_connect = false;
        this->m_disconnect = false;
    }

    VorpExtendedAddress address {};
    // The nonce of every frame ciphered from now on, when set.
    std::optional<std::array<uint8_t, 4>> nonce;

protected:
    // A fixed nonce makes the ciphered bytes repeatable, so a test can compare them with known
    // ones; without it the layer's own choice applies.
    void makeNonce(uint8_t* out) override
    {
        if (nonce)
            std::memcpy(out, nonce->data(), 4);
        else
            Layer::makeNonce(out);
    }

private:
    // Guards the list of written frames alone; address and nonce are not covered.
    std::mutex m_mutex;
    std::vector<WrittenFrame> written;
};
