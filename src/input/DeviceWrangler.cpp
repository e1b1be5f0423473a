/*
 * Opens the input devices of a request table and serves them from one poll loop. setup and
 * addDevice put open devices in m_devices; manage polls them, lets the ready ones read, and moves
 * a failed one to m_setAside until a quiet time-out opens it again. Two event descriptors
 * interrupt the poll: m_changed for a new device and m_wake for the end. Both lists and m_touchFd
 * are guarded by m_mutex, while opening and reading happen outside it.
 */
#include "input/DeviceWrangler.h"

#include "base/Logger.h"
#include "input/ExtButtonDevice.h"
#include "input/InputDevice.h"
#include "input/MtTouchDevice.h"
#include "input/StubInputDevice.h"
#include "input/TouchInputDevice.h"
#include "input/USBInputManager.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

std::unique_ptr<InputDevice> create(int type, const std::string& path, InputPacketSink* sink)
{
    // An unknown code gives a null pointer, which setup skips; the remaining requests are still
    // served.
    switch (type) {
    case InputDevice::ExtButton:
        return std::make_unique<ExtButtonDevice>(path, sink);
    case InputDevice::Touch:
        return std::make_unique<TouchInputDevice>(path, sink);
    case InputDevice::Light:
        return std::make_unique<StubInputDevice>(type, "LightInputDevice", path, sink);
    case InputDevice::Motion:
        return std::make_unique<StubInputDevice>(type, "MotionInputDevice", path, sink);
    case InputDevice::Nfc:
        return std::make_unique<StubInputDevice>(type, "NfcInputDevice", path, sink);
    case InputDevice::Ir:
        return std::make_unique<StubInputDevice>(type, "IrInputDevice", path, sink);
    case InputDevice::Accelerometer:
        return std::make_unique<StubInputDevice>(type, "AccelerometerInputDevice", path, sink);
    case InputDevice::INotify:
        // The plain kind has no path: it never opens.
        return std::make_unique<StubInputDevice>(type, "INotifyInputDevice", std::string(), sink);
    case InputDevice::MultiTouch: {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "Creating MTInputDevice %s", path.c_str());
        auto device = std::make_unique<MtTouchDevice>(path, sink);
        Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "Creating MTInputDevice done");
        return device;
    }
    default:
        Logger::Instance()->Log(
            LogCat::Input, LogLevel::Warn, "DeviceWrangler::setup  Attempt to setup unknown device:  %d", type);
        return nullptr;
    }
}

} // namespace

DeviceWrangler::DeviceWrangler(InputPacketSink* sink)
    : m_sink(sink)
    , m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_changed(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "DeviceWrangler::DeviceWrangler(%lx)[%lx]",
        reinterpret_cast<unsigned long>(sink), reinterpret_cast<unsigned long>(this));
}

// Defined here because destroying the device pointers needs the complete InputDevice, which the
// header only declares.
DeviceWrangler::~DeviceWrangler() = default;

// Walks back over the trailing digits: "/dev/input/event12" stops at index 16 and gives 12. No
// digits gives -1, and so do more than six, which keeps std::stoi within the range of int.
int DeviceWrangler::eventDeviceNumber(const std::string& path)
{
    size_t digits = path.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(path[digits - 1])))
        --digits;
    if (digits == path.size() || path.size() - digits > 6)
        return -1;
    return std::stoi(path.substr(digits));
}

int DeviceWrangler::setup(const std::vector<Request>& requests)
{
    for (size_t i = 0; i < requests.size(); ++i) {
        const Request& request = requests[i];
        Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "DeviceWrangler::setup %i:%i %s", static_cast<int>(i),
            request.type, request.path.c_str());
        // Created and opened before the lock is taken, so a slow open does not hold up the other
        // threads. A device that fails here is destroyed, not set aside, so it is not tried again
        // later.
        std::unique_ptr<InputDevice> device = create(request.type, request.path, m_sink);
        if (!device || !device->openDev())
            continue;
        std::lock_guard lock(m_mutex);
        if (device->getType() == InputDevice::Touch)
            m_touchFd = device->getFd();
        m_devices.push_back(std::move(device));
    }
    return 0;
}

int DeviceWrangler::addDevice(std::unique_ptr<InputDevice> device)
{
    if (!device)
        return -1;
    {
        std::lock_guard lock(m_mutex);
        m_devices.push_back(std::move(device));
    }
    // Written after the device is in the list, so the round that this wakes is sure to find it.
    uint64_t one = 1;
    if (m_changed.valid() && ::write(m_changed.get(), &one, sizeof one) < 0)
        Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "DeviceWrangler::addDevice: wake failed");
    return 0;
}

int DeviceWrangler::getTouchFd() const
{
    std::lock_guard lock(m_mutex);
    return m_touchFd;
}

int DeviceWrangler::deviceCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_devices.size());
}

void DeviceWrangler::registerUsbExceptions(USBInputManager& usb) const
{
    std::lock_guard lock(m_mutex);
    // Set-aside devices are registered too: their numbers must stay taken, or the USB scan could
    // claim a node that comes back later. The manager is called with m_mutex held, so it must not
    // call back into this object.
    for (const auto* list : { &m_devices, &m_setAside })
        for (const auto& device : *list) {
            if (device->getType() == InputDevice::INotify)
                continue;
            const std::string path = device->getDevPath();
            const int number = eventDeviceNumber(path);
            if (path.size() < 2 || number < 0) {
                Logger::Instance()->Log(LogCat::Input, LogLevel::Warn,
                    "DeviceWrangler::registerUsbExceptions ::: Invalid device path found!!");
                continue;
            }
            Logger::Instance()->Log(LogCat::Input, LogLevel::Diag,
                "DeviceWrangler::registerUsbExceptions() ::: Registering dev number: %d", number);
            usb.setDeviceInUse(number, true);
        }
}

// manage never reads m_wake, so it stays readable; that is why a later manage with devices returns
// 0 at its first poll as well.
void DeviceWrangler::stop()
{
    uint64_t one = 1;
    if (m_wake.valid() && ::write(m_wake.get(), &one, sizeof one) < 0)
        Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "DeviceWrangler::stop: wake failed");
}

void DeviceWrangler::setAside(InputDevice* device, const char* why)
{
    Logger::Instance()->Log(
        LogCat::Input, LogLevel::Warn, "DeviceWrangler::manage %s %s: set aside", device->getDevPath().c_str(), why);
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_devices.begin(), m_devices.end(), [&](const auto& d) { return d.get() == device; });
    if (it == m_devices.end())
        return;
    // Compared before closeDev, while the device still has the descriptor that m_touchFd may name.
    if (device->getType() == InputDevice::Touch && m_touchFd == device->getFd())
        m_touchFd = -1;
    device->closeDev();
    // The object moves between the lists and is not destroyed, so the plain pointers that manage
    // holds for this round stay valid. The erase then removes the emptied slot.
    m_setAside.push_back(std::move(*it));
    m_devices.erase(it);
}

void DeviceWrangler::reopenSetAside()
{
    std::vector<std::unique_ptr<InputDevice>> waiting;
    {
        std::lock_guard lock(m_mutex);
        // The list is taken out whole, so the devices can be opened without the lock; each then
        // goes back into one of the two lists.
        waiting.swap(m_setAside);
    }
    for (auto& device : waiting) {
        const bool opened = device->openDev();
        std::lock_guard lock(m_mutex);
        if (opened) {
            Logger::Instance()->Log(
                LogCat::Input, LogLevel::Info, "DeviceWrangler::manage %s is back", device->getDevPath().c_str());
            if (device->getType() == InputDevice::Touch)
                m_touchFd = device->getFd();
            m_devices.push_back(std::move(device));
        } else {
            m_setAside.push_back(std::move(device));
        }
    }
}

int DeviceWrangler::manage()
{
    Logger* log = Logger::Instance();
    log->Log(LogCat::Input, LogLevel::Info, "Number of devices to manage: %d", deviceCount());
    if (deviceCount() == 0) {
        log->Log(
            LogCat::Input, LogLevel::Info, "ERROR: No devices to manage in DeviceWrangler::manage().  Bailing out");
        return -1;
    }
    for (;;) {
        // Built anew in each round, so added, reopened and set-aside devices count from the next
        // poll on. Plain pointers do, because devices only move between the lists while the loop
        // runs.
        std::vector<InputDevice*> devices;
        std::vector<pollfd> fds;
        {
            std::lock_guard lock(m_mutex);
            for (const auto& device : m_devices) {
                devices.push_back(device.get());
                fds.push_back({ device->getFd(), POLLIN, 0 });
            }
        }
        // Order matters: with two devices, fds[0] and fds[1] are theirs, fds[2] is m_changed and
        // fds[3], the last, is m_wake.
        fds.push_back({ m_changed.get(), POLLIN, 0 });
        fds.push_back({ m_wake.get(), POLLIN, 0 });
        const int ready = ::poll(fds.data(), fds.size(), c_pollTimeoutMs);
        m_rounds.fetch_add(1);
        if (fds.back().revents & POLLIN)
            return 0;
        // The read sets the counter back to 0; without it the poll would return at once from then
        // on. Several additions before it make one wake-up.
        if (fds[devices.size()].revents & POLLIN) {
            uint64_t count = 0;
            if (::read(m_changed.get(), &count, sizeof count) < 0)
                Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "DeviceWrangler::manage: wake lost");
        }
        // Reached after a full 10 s without activity: the moment to try the set-aside devices.
        if (ready == 0) {
            reopenSetAside();
            continue;
        }
        // An interrupting signal just repeats the poll; after another error the set-aside devices
        // are tried first.
        if (ready < 0) {
            if (errno != EINTR)
                reopenSetAside();
            continue;
        }
        log->Log(LogCat::Input, LogLevel::Info, "DeviceWrangler::manage Poll activity detected...");
        // Index i fits the copies made before the poll, so setting a device aside in this loop
        // does not shift the others.
        for (size_t i = 0; i < devices.size(); ++i) {
            InputDevice* device = devices[i];
            const short events = fds[i].revents;
            if (events & POLLIN) {
                log->Log(LogCat::Input, LogLevel::Info, "Read Input called for device at: %s of type: %d",
                    device->getDevPath().c_str(), device->getType());
                // After a failed read the hang-up test is skipped, since the device has already
                // been set aside.
                if (!device->readInput()) {
                    setAside(device, "failed");
                    continue;
                }
            }
            // What came before the hang-up has just been read; a hung-up
            // descriptor stays readable for ever, so it ends here.
            if (events & (POLLHUP | POLLERR | POLLNVAL))
                setAside(device, (events & POLLHUP) ? "hung up" : "failed");
        }
    }
}
