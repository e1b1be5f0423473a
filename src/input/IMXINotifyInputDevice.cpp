#include "input/IMXINotifyInputDevice.h"

#include "base/Logger.h"
#include "input/HotPlugActions.h"
#include "kv/kvSysRoot.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

HotPlugActions g_noActions;

void logErrnoName(int error)
{
    const char* name = error == EMFILE ? "EMFILE" : error == ENFILE ? "ENFILE" : error == ENOMEM ? "ENOMEM" : nullptr;
    if (name)
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag, "%s", name);
}

bool containsNoCase(std::string text, std::string part)
{
    auto lower = [](std::string& s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    };
    lower(text);
    lower(part);
    return text.find(part) != std::string::npos;
}

} // namespace

IMXINotifyInputDevice::IMXINotifyInputDevice(HotPlugActions* actions)
    : InputDevice(INotify, std::string(), nullptr)
    , m_actions(actions ? actions : &g_noActions)
{
}

IMXINotifyInputDevice::~IMXINotifyInputDevice() = default;

bool IMXINotifyInputDevice::openDev()
{
    Logger* log = Logger::Instance();
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        log->Log(LogCat::Phal, LogLevel::Error,
            "IMXINotifyInputDevice::openDev inotify failed to init -- no usb drive support!");
        return false;
    }
    adoptFd(fd);
    m_runWatch = ::inotify_add_watch(fd, kvSysPath(c_runFolder).c_str(), IN_MODIFY | IN_CREATE | IN_DELETE);
    if (m_runWatch < 0) {
        const int error = errno;
        log->Log(LogCat::Phal, LogLevel::Error,
            "IMXINotifyInputDevice::openDev inotify failed to watch %s -- no usb drive support!, errno %d", c_runFolder,
            error);
        logErrnoName(error);
        adoptFd(-1);
        return false;
    }
    m_upgradeWatch = ::inotify_add_watch(fd, kvSysPath(c_upgradeFolder).c_str(), IN_MODIFY);
    if (m_upgradeWatch < 0) {
        const int error = errno;
        log->Log(LogCat::Phal, LogLevel::Error,
            "IMXINotifyInputDevice::openDev inotify failed to watch %s -- no fw upgrade support!, errno %d",
            c_upgradeFolder, error);
        logErrnoName(error);
        adoptFd(-1);
        return false;
    }
    return true;
}

bool IMXINotifyInputDevice::readInput()
{
    Logger* log = Logger::Instance();
    const ssize_t n = ::read(getFd(), m_records.data(), m_records.size());
    if (n < 0 && errno != EINTR && errno != EAGAIN)
        log->Log(LogCat::Input, LogLevel::Error, "IMXINotifyInputDevice::readInput Failed to read inotify data, len=%d",
            static_cast<int>(n));
    if (n <= 0)
        return true;
    const size_t total = static_cast<size_t>(n);
    for (size_t at = 0; at + sizeof(inotify_event) <= total;) {
        inotify_event record;
        std::memcpy(&record, m_records.data() + at, sizeof record);
        const size_t next = at + sizeof(inotify_event) + record.len;
        if (next > total)
            break;
        // The name is padded with zeros; a name without one is cut at the record's end.
        const char* raw = reinterpret_cast<const char*>(m_records.data() + at + sizeof(inotify_event));
        const std::string name(raw, strnlen(raw, record.len));
        log->Log(LogCat::Phal, LogLevel::Diag, "IMXINotifyInputDevice::readInput wd=%d mask=%u cookie=%u len=%u",
            record.wd, record.mask, record.cookie, record.len);
        if (record.len != 0)
            log->Log(LogCat::Phal, LogLevel::Diag, "IMXINotifyInputDevice::readInput event name=%s, watcherID=%d",
                name.c_str(), record.wd);
        if (record.wd == m_runWatch) {
            handleRun(record.mask, name);
        } else if (record.wd == m_upgradeWatch) {
            handleUpgrade(name);
        } else if (record.len != 0) {
            log->Log(LogCat::Phal, LogLevel::Diag,
                "IMXINotifyInputDevice::readInput non auto/remove event name=%s, watherID=%d", name.c_str(), record.wd);
        }
        at = next;
    }
    return true;
}

void IMXINotifyInputDevice::handleRun(uint32_t mask, const std::string& name)
{
    Logger* log = Logger::Instance();
    const int wd = m_runWatch;
    if ((mask & IN_CREATE) && !name.empty() && name.find("sd") != std::string::npos) {
        log->Log(LogCat::Phal, LogLevel::Diag, "IMXINotifyInputDevice::readInput create event name=%s, watcherID=%d",
            name.c_str(), wd);
        if (m_actions->pictureViewRunning())
            m_actions->stopPictureView();
        if (m_actions->picturePreviewEnabled())
            m_actions->startPictureView(1);
    }
    if (mask & IN_MODIFY) {
        if (name.empty())
            return;
        if (name.find("sd") != std::string::npos) {
            log->Log(LogCat::Phal, LogLevel::Diag,
                "IMXINotifyInputDevice::readInput modify event name=%s, watcherID=%d", name.c_str(), wd);
            m_actions->userPageDownloadReady(name);
        } else if (name.find("card") != std::string::npos) {
            log->Log(LogCat::Phal, LogLevel::Diag,
                "IMXINotifyInputDevice::readInput modify event name=%s, watcherID=%d", name.c_str(), wd);
            addSoundDevice(name);
        } else {
            log->Log(LogCat::Phal, LogLevel::Warn,
                "IMXINotifyInputDevice::readInput Unk modify event (/var/run) name=%s, watcherID=%d", name.c_str(), wd);
        }
    } else if ((mask & IN_DELETE) && !name.empty()) {
        if (name.find("sd") != std::string::npos) {
            log->Log(LogCat::Phal, LogLevel::Diag,
                "IMXINotifyInputDevice::readInput remove event name=%s, watcherID=%d", name.c_str(), wd);
            m_actions->userPageMediaRemoved();
            if (m_actions->pictureViewRunning())
                m_actions->stopPictureView();
        } else if (name.find("card") != std::string::npos) {
            removeSoundDevice(name);
        } else {
            log->Log(LogCat::Phal, LogLevel::Warn,
                "IMXINotifyInputDevice::readInput Unk remove event (/var/run) name=%s, watcherID=%d", name.c_str(), wd);
        }
    }
}

void IMXINotifyInputDevice::handleUpgrade(const std::string& name)
{
    if (!containsNoCase(name, "userkitfile.bin"))
        return;
    std::string line;
    std::ifstream in(kvSysPath(c_userKitFile));
    if (in)
        std::getline(in, line);
    // The setup pages get at most 127 characters, as the panel's buffer holds.
    if (line.size() > 127)
        line.resize(127);
    m_actions->userKitFileReady(line);
}

int IMXINotifyInputDevice::cardNumber(const std::string& name)
{
    int number = -1;
    char rest = 0;
    // The whole name is "card" and a number; "card1x" or "mycard1" are no card.
    if (std::sscanf(name.c_str(), "card%d%c", &number, &rest) != 1)
        return -1;
    return number;
}

int IMXINotifyInputDevice::addSoundDevice(const std::string& name)
{
    const int card = cardNumber(name);
    if (card < 0)
        return 0;
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag, "IMXINotifyInputDevice::addSoundDevice cardNum=%d", card);
    if (card != 1 || m_actions->usbHeadsetPresent())
        return 0;
    if (!m_actions->addUsbHeadset()) {
        Logger::Instance()->Log(
            LogCat::Phal, LogLevel::Warn, "IMXINotifyInputDevice::addSoundDevice failed, cleaning up USB");
        m_usbHeadset = false;
        return 0;
    }
    m_usbHeadset = true;
    m_actions->refreshAudioDevices();
    return 1;
}

int IMXINotifyInputDevice::removeSoundDevice(const std::string& name)
{
    const int card = cardNumber(name);
    if (card < 0)
        return 0;
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag, "IMXINotifyInputDevice::removeSoundDevice cardNum=%d", card);
    if (card == 1 && m_usbHeadset) {
        m_actions->removeUsbHeadset();
        m_usbHeadset = false;
    }
    m_actions->refreshAudioDevices();
    return 0;
}
