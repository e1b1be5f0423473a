#include "input/MtInputDevice.h"

#include "base/Logger.h"
#include "input/InputEventRecord.h"
#include "kv/kvSysRoot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mtdev-mapping.h>
#include <mtdev-plumbing.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

namespace {

bool hasAxis(const MtInputDevice::Axes& axes, uint16_t code)
{
    return std::any_of(axes.begin(), axes.end(), [code](const MtInputDevice::Axis& a) { return a.code == code; });
}

mtdev* mtdevFromAxes(const MtInputDevice::Axes& axes)
{
    mtdev* dev = mtdev_new();
    if (!dev)
        return nullptr;
    if (mtdev_init(dev) != 0) {
        mtdev_delete(dev);
        return nullptr;
    }
    for (const MtInputDevice::Axis& axis : axes) {
        if (axis.code == InputEventRecord::AbsMtSlot) {
            dev->caps.has_slot = 1;
            dev->caps.slot.minimum = axis.minimum;
            dev->caps.slot.maximum = axis.maximum;
        } else if (axis.code < ABS_CNT && mtdev_is_absmt(axis.code)) {
            mtdev_set_mt_event(dev, axis.code, 1);
            mtdev_set_abs_minimum(dev, axis.code, axis.minimum);
            mtdev_set_abs_maximum(dev, axis.code, axis.maximum);
        }
    }
    dev->caps.has_mtdata = 1;
    return dev;
}

void putBigEndian(uint8_t* at, int32_t value)
{
    at[0] = static_cast<uint8_t>((value >> 8) & 0xFF);
    at[1] = static_cast<uint8_t>(value & 0xFF);
}

} // namespace

void MtInputDevice::MtdevDeleter::operator()(mtdev* dev) const
{
    mtdev_close_delete(dev);
}

MtInputDevice::MtInputDevice(const char* systemPath)
    : m_devPath(systemPath)
{
    Logger* log = Logger::Instance();
    log->Log(LogCat::Input, LogLevel::Diag, "MTInputDevice::MTInputDevice() Start");
    log->Log(
        LogCat::Input, LogLevel::Diag, "MtInputDevice::MtInputDevice()[%lx]", reinterpret_cast<unsigned long>(this));
}

MtInputDevice::~MtInputDevice()
{
    closeDev();
}

// A touch device under a system root may be a FIFO or a file that a test or
// the demo feeds: it answers no capability request, so it stands for a
// multi-touch screen with slots that reports screen pixels.
MtInputDevice::Axes MtInputDevice::emulatedAxes()
{
    return { { InputEventRecord::AbsMtSlot, 0, c_slots - 1 }, { InputEventRecord::AbsMtTouchMajor, 0, 255 },
        { InputEventRecord::AbsMtPositionX, 0, 0xFFFF }, { InputEventRecord::AbsMtPositionY, 0, 0xFFFF },
        { InputEventRecord::AbsMtTrackingId, 0, 0xFFFF } };
}

std::optional<MtInputDevice::Axes> MtInputDevice::queryCapabilities(int fd)
{
    uint8_t bits[(ABS_CNT + 7) / 8] = {};
    if (::ioctl(fd, EVIOCGBIT(EV_ABS, sizeof bits), bits) < 0)
        return std::nullopt;
    Axes axes;
    for (uint16_t code = 0; code < ABS_CNT; ++code) {
        if (!(bits[code / 8] & (1u << (code % 8))))
            continue;
        input_absinfo info {};
        if (::ioctl(fd, EVIOCGABS(code), &info) == 0)
            axes.push_back({ code, info.minimum, info.maximum });
    }
    return axes;
}

bool MtInputDevice::openDev()
{
    closeDev();
    std::string path = kvSysPath(m_devPath);
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::printf("ERROR::Unable to open dev: %s\n", m_devPath.c_str());
        return false;
    }
    m_fd.reset(fd);
    struct stat status { };
    const bool node = ::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode);
    const bool given = m_capabilities || !node;
    std::optional<Axes> axes = m_capabilities ? m_capabilities(fd) : node ? queryCapabilities(fd) : emulatedAxes();
    if (!axes || !hasAxis(*axes, InputEventRecord::AbsMtTouchMajor) || !hasAxis(*axes, InputEventRecord::AbsMtPositionX)
        || !hasAxis(*axes, InputEventRecord::AbsMtPositionY)) {
        Logger::Instance()->Log(
            LogCat::Input, LogLevel::Warn, "%s:  Unsupported MTDEV device!!!", "MtInputDevice::openDev");
        m_fd.reset();
        return false;
    }
    m_mtdev.reset(given ? mtdevFromAxes(*axes) : mtdev_new_open(fd));
    if (!m_mtdev) {
        std::printf("ERROR::Unable to open mtdev: %s\n", m_devPath.c_str());
        m_fd.reset();
        return false;
    }
    m_slot = 0;
    m_contacts = {};
    Logger::Instance()->Log(
        LogCat::Input, LogLevel::Diag, "MtInputDevice::openDev fd=[%d], devpath=[%s]", fd, m_devPath.c_str());
    return true;
}

void MtInputDevice::closeDev()
{
    m_mtdev.reset();
    m_fd.reset();
}

bool MtInputDevice::readInput(const PacketSink& sink)
{
    if (!m_mtdev)
        return false;
    input_event events[c_maxEvents];
    for (;;) {
        int n = mtdev_get(m_mtdev.get(), m_fd.get(), events, c_maxEvents);
        if (n < 0)
            return errno == EAGAIN || errno == EINTR;
        if (n == 0)
            return false; // the writer went away
        for (int i = 0; i < n; ++i) {
            const input_event& ev = events[i];
            if (ev.type == EV_SYN && ev.code == SYN_REPORT) {
                report(sink);
                continue;
            }
            if (ev.type != EV_ABS)
                continue;
            if (ev.code == ABS_MT_SLOT) {
                m_slot = ev.value;
                continue;
            }
            if (m_slot < 0 || m_slot >= c_slots)
                continue;
            Contact& c = m_contacts[static_cast<size_t>(m_slot)];
            switch (ev.code) {
            case ABS_MT_TOUCH_MAJOR:
                c.touchMajor = ev.value;
                break;
            case ABS_MT_POSITION_X:
                c.x = ev.value;
                break;
            case ABS_MT_POSITION_Y:
                c.y = ev.value;
                break;
            case ABS_MT_TRACKING_ID:
                c.trackingId = ev.value;
                break;
            default:
                continue;
            }
            c.changed = true;
        }
        if (n < c_maxEvents)
            return true;
    }
}

void MtInputDevice::report(const PacketSink& sink)
{
    for (int slot = 0; slot < c_slots; ++slot) {
        Contact& c = m_contacts[static_cast<size_t>(slot)];
        if (!c.changed)
            continue;
        c.changed = false;
        uint8_t packet[c_packetLength];
        packet[0] = 'T';
        packet[1] = c.trackingId != -1 ? 1 : 0;
        putBigEndian(packet + 2, std::clamp(c.x, 0, 0xFFFF));
        putBigEndian(packet + 4, std::clamp(c.y, 0, 0xFFFF));
        packet[6] = 0;
        packet[7] = static_cast<uint8_t>(slot + 1);
        sink(packet);
    }
}
