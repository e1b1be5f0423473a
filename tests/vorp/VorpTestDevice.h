// A device on a fake stack: the stack answers a fixed system number, link
// address and connection state; the frames the device queues are taken back
// out whole, checksum added.
#pragma once

#include "vorp/VORPmsg.h"
#include "vorp/VorpDevice.h"
#include "vorp/VorpExtendedAddress.h"
#include "vorp/VorpStackDeviceInterface.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

class FakeDeviceStack : public VorpStackDeviceInterface {
public:
    bool getConnectionStatus() override { return connected; }
    uint16_t getSystemNumber() override { return system; }
    void setSystemNumber(uint16_t s) override { system = s; }
    int ChangeDeviceNumber(VorpDeviceStackInterface*, uint16_t) override { return 0; }
    VorpExtendedAddress* getPhyAddress() override { return hasAddress ? &address : nullptr; }
    void addListener(VorpDeviceStackInterface*) override { ++added; }
    void deleteListener(VorpDeviceStackInterface*) override { ++deleted; }
    void wake() override { ++wakes; }
    bool waitForSent(VorpDeviceStackInterface*, long) override
    {
        ++sentWaits;
        return connected;
    }

    void setIpv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint32_t type = VorpExtendedAddress::Ipv4)
    {
        address = {};
        address.type = type;
        const uint8_t bytes[6] = { a, b, c, d, 0x05, 0x27 };
        address.length = type == VorpExtendedAddress::Ipv4Port ? 6 : 4;
        std::memcpy(address.address, bytes, address.length);
        hasAddress = true;
    }

    uint16_t system = 1;
    VorpExtendedAddress address {};
    bool hasAddress = false;
    std::atomic<bool> connected { true };
    std::atomic<int> wakes { 0 };
    int sentWaits = 0;
    int added = 0;
    int deleted = 0;
};

class TestDevice : public VorpDevice {
public:
    explicit TestDevice(uint16_t number, VorpStackDeviceInterface* stack = nullptr)
    {
        m_deviceNumber = number;
        m_stack = stack;
    }

    void setMessageCounter(uint16_t counter) { m_messageId = counter; }
    // A first record (object 0, the device itself) as the manager adds it.
    void addPanelRecord(uint8_t objectId = 0)
    {
        const uint8_t serial[16] = { 'S', 'N', '0', '0', '0', '1' };
        addDeviceInfo(0, objectId, 0, 1, 0x0123, 0x0456, serial, "1.0.0", "Panel", "Maker");
    }

    // The oldest queued message, or null.
    std::unique_ptr<VORPmsg> takeMessage()
    {
        if (m_queue.size() == 0)
            return nullptr;
        return std::unique_ptr<VORPmsg>(static_cast<VORPmsg*>(m_queue.getMsg(0)));
    }

    // Every queued message, oldest first.
    std::vector<std::unique_ptr<VORPmsg>> takeAll()
    {
        std::vector<std::unique_ptr<VORPmsg>> out;
        while (auto msg = takeMessage())
            out.push_back(std::move(msg));
        return out;
    }

    // The commands of every queued message, oldest first; the queue empties.
    std::vector<uint16_t> takeCommands()
    {
        std::vector<uint16_t> out;
        for (auto& msg : takeAll())
            out.push_back(msg->getCommand());
        return out;
    }

    // The oldest queued frame with its checksum; empty when none is queued.
    std::vector<uint8_t> takeFrame()
    {
        auto msg = takeMessage();
        if (!msg)
            return {};
        msg->setChecksum();
        return { msg->packet(), msg->packet() + msg->getLength() };
    }
};
