// A multi-touch input event device read through mtdev, which turns both
// kernel protocols (anonymous contacts, and slots with tracking ids) into
// slot events. Each synchronisation report hands one touch packet per
// changed contact to the sink: 'T', active (1 while the contact has a
// tracking id), x and y big-endian, 0, the contact number (slot + 1). Only
// slots 0 to 2 are followed; a contact keeps its last position after it ends.
//
// The contacts belong to the device, not to the program: a second device
// cannot scramble them.
#pragma once

#include "kv/KvUniqueFd.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct mtdev;

class MtInputDevice {
public:
    static constexpr int c_slots = 3;
    static constexpr int c_packetLength = 8;
    static constexpr int c_maxEvents = 64;

    struct Contact {
        bool changed = false;
        int32_t x = 0;
        int32_t y = 0;
        int32_t touchMajor = 0;
        int32_t trackingId = -1;
    };
    struct Axis {
        uint16_t code;
        int32_t minimum;
        int32_t maximum;
    };
    using Axes = std::vector<Axis>;
    using PacketSink = std::function<void(const uint8_t* packet)>;
    // The absolute axes a descriptor reports; none when it cannot be asked.
    using CapabilitySource = std::function<std::optional<Axes>(int fd)>;

    // systemPath goes through the system root.
    explicit MtInputDevice(const char* systemPath);
    ~MtInputDevice();
    MtInputDevice(const MtInputDevice&) = delete;
    MtInputDevice& operator=(const MtInputDevice&) = delete;

    // Opens the device non-blocking; refuses one without touch major and both
    // positions.
    bool openDev();
    void closeDev();
    // Takes every event mtdev has and reports the contacts at each
    // synchronisation; false when the device ended or failed.
    bool readInput(const PacketSink& sink);
    int getFd() const { return m_fd.get(); }
    const std::string& getDevPath() const { return m_devPath; }
    const Contact& contact(int slot) const { return m_contacts[static_cast<size_t>(slot)]; }

    // In place of the kernel's capability requests (a device node under a
    // test's system root is a FIFO). mtdev is then set up from these axes.
    // Without a source, a descriptor that is no character device (a FIFO or
    // file under a system root) stands for a screen with three slots that
    // reports pixels.
    void setCapabilitySource(CapabilitySource source) { m_capabilities = std::move(source); }

private:
    struct MtdevDeleter {
        void operator()(mtdev* dev) const;
    };
    static std::optional<Axes> queryCapabilities(int fd);
    static Axes emulatedAxes();
    void report(const PacketSink& sink);

    std::string m_devPath;
    KvUniqueFd m_fd;
    std::unique_ptr<mtdev, MtdevDeleter> m_mtdev;
    int m_slot = 0;
    std::array<Contact, c_slots> m_contacts {};
    CapabilitySource m_capabilities;
};
