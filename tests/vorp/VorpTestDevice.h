// A device on a fake stack for the builder tests: the stack answers a fixed
// system number and link address; the frames the device queues are taken
// back out whole, checksum added.
#pragma once

#include "vorp/VORPmsg.h"
#include "vorp/VorpBaseDevice.h"
#include "vorp/VorpExtendedAddress.h"
#include "vorp/VorpStackDeviceInterface.h"

#include <cstring>
#include <memory>
#include <vector>

class FakeDeviceStack : public VorpStackDeviceInterface {
public:
    bool getConnectionStatus() override { return true; }
    uint16_t getSystemNumber() override { return system; }
    void setSystemNumber(uint16_t s) override { system = s; }
    int ChangeDeviceNumber(VorpDeviceStackInterface*, uint16_t) override { return 0; }
    VorpExtendedAddress* getPhyAddress() override { return hasAddress ? &address : nullptr; }
    void addListener(VorpDeviceStackInterface*) override {}
    void deleteListener(VorpDeviceStackInterface*) override {}
    void wake() override { ++wakes; }

    void setIpv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint32_t type = VorpExtendedAddress::Ipv4)
    {
        address = {};
        address.type = type;
        const uint8_t bytes[6] = {a, b, c, d, 0x05, 0x27};
        address.length = type == VorpExtendedAddress::Ipv4Port ? 6 : 4;
        std::memcpy(address.address, bytes, address.length);
        hasAddress = true;
    }

    uint16_t system = 1;
    VorpExtendedAddress address{};
    bool hasAddress = false;
    int wakes = 0;
};

class TestDevice : public VorpBaseDevice {
public:
    explicit TestDevice(uint16_t number, VorpStackDeviceInterface* stack)
    {
        m_deviceNumber = number;
        m_stack = stack;
    }

    void setMessageCounter(uint16_t counter) { m_messageId = counter; }

    // The oldest queued message, or null.
    std::unique_ptr<VORPmsg> takeMessage()
    {
        if (m_queue.size() == 0)
            return nullptr;
        return std::unique_ptr<VORPmsg>(static_cast<VORPmsg*>(m_queue.getMsg(0)));
    }

    // The oldest queued frame with its checksum; empty when none is queued.
    std::vector<uint8_t> takeFrame()
    {
        auto msg = takeMessage();
        if (!msg)
            return {};
        msg->setChecksum();
        return {msg->packet(), msg->packet() + msg->getLength()};
    }
};
