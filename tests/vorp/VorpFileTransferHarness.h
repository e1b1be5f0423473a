// A file receiver on a test device under a temporary system root, with the
// master's side as byte messages: requests go in as 0x0204 messages, the
// answers come back out of the device's queue as their data parts.
#pragma once

#include "VorpFakeClock.h"
#include "VorpTestDevice.h"

#include "support/ServiceSlot.h"
#include "support/TempSysRoot.h"

#include "vorp/P7VORPFileTransfer.h"
#include "vorp/VorpFileTransferCodes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct FtReply {
    uint16_t dstSystem = 0, dstDevice = 0, dstPort = 0;
    std::vector<uint8_t> data;

    uint16_t fileType() const { return word(0); }
    uint16_t function() const { return word(2); }
    uint16_t word(size_t at) const { return at + 2 <= data.size() ? uint16_t(data[at] << 8 | data[at + 1]) : 0xFFFF; }
    uint32_t dword(size_t at) const { return uint32_t(word(at)) << 16 | word(at + 2); }
    bool isNak(uint16_t code) const { return function() == VorpFt::NAK && word(4) == code; }
};

class FtBytes {
public:
    FtBytes& u16(uint16_t v)
    {
        m_b.push_back(uint8_t(v >> 8));
        m_b.push_back(uint8_t(v));
        return *this;
    }
    FtBytes& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
    FtBytes& text(const std::string& s)
    {
        m_b.insert(m_b.end(), s.begin(), s.end());
        m_b.push_back(0);
        return *this;
    }
    FtBytes& raw(const std::vector<uint8_t>& bytes)
    {
        m_b.insert(m_b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return m_b; }

private:
    std::vector<uint8_t> m_b;
};

// The receiver with the free space of its storage set by the test.
class TestFileReceiver : public P7VORPFileTransfer {
public:
    using P7VORPFileTransfer::P7VORPFileTransfer;
    int64_t userFreeSpace() override { return free >= 0 ? free : P7VORPFileTransfer::userFreeSpace(); }
    bool UseMemoryBuffering() override { return buffering; }
    int64_t free = -1;
    bool buffering = false;
};

class FileTransferFixture : public ::testing::Test {
protected:
    static constexpr uint16_t c_master = 5;

    FileTransferFixture()
        : clock(1000000)
        , device(10, &stack)
        , receiver(&device, setup.ref(), false)
    {
        receiver.setPause([this](int ms) { pauses.push_back(ms); });
        mkdir(sysroot.path("/opt/qel/user").c_str(), 0755);
    }

    // The message from its flags on, as the device's handler passes it.
    void send(uint16_t fileType, uint16_t function, const std::vector<uint8_t>& data = {},
        uint16_t srcSystem = c_master, uint16_t srcDevice = 0)
    {
        FtBytes m;
        m.u16(0).u16(1).u16(10).u16(1).u16(srcSystem).u16(srcDevice).u16(1);
        m.raw({ 0x0f }).u16(0x1234).u16(0x0204).u16(fileType).u16(function).raw(data);
        std::vector<uint8_t> bytes = m.bytes();
        receiver.ProcessFileTransferMessage(bytes.data(), int(bytes.size()));
    }

    std::vector<FtReply> replies()
    {
        std::vector<FtReply> out;
        for (auto frame = device.takeFrame(); !frame.empty(); frame = device.takeFrame()) {
            FtReply r;
            auto w = [&](size_t at) { return uint16_t(frame[at] << 8 | frame[at + 1]); };
            r.dstSystem = w(3 + 2);
            r.dstDevice = w(3 + 4);
            r.dstPort = w(3 + 6);
            EXPECT_EQ(w(3 + 17), 0x0204);
            r.data.assign(frame.begin() + VORPmsg::c_dataOffset, frame.end() - 1);
            out.push_back(r);
        }
        return out;
    }

    // The one answer to what was just sent.
    FtReply reply()
    {
        auto all = replies();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? FtReply {} : all.front();
    }

    std::string userPath(const std::string& name) { return sysroot.path("/opt/qel/user/" + name); }

    TempSysRoot sysroot;
    FakeClock clock;
    FakeDeviceStack stack;
    TestDevice device;
    // The receiver's own setup pages: the application's registry holds none.
    ServiceSlot<SetupInterface> setup;
    TestFileReceiver receiver;
    std::vector<int> pauses;
};
