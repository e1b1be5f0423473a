#include "input/USBInputManager.h"

#include "base/Logger.h"
#include "input/EventDeviceInfo.h"
#include "input/USBKeyboardHandler.h"
#include "input/USBMouseHandler.h"
#include "input/USBTouchHandler.h"
#include "kv/kvSysRoot.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <linux/input.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

struct NameRule {
    const char* part;
    USBInputManager::Kind kind;
};

constexpr NameRule c_nameRules[] = {
    { "Mag-Tek USB Swipe Reader", USBInputManager::Kind::Keyboard },
    { "mouse", USBInputManager::Kind::Mouse },
    { "keyboard", USBInputManager::Kind::Keyboard },
    { "trackpad", USBInputManager::Kind::Mouse },
};

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool anyBit(const std::optional<std::vector<uint8_t>>& bits)
{
    return bits && std::any_of(bits->begin(), bits->end(), [](uint8_t b) { return b != 0; });
}

// The panel's keys and pointer are the panel's alone: while a reader has the
// device, nothing else of the machine (a console, a desktop) acts on it. A
// node the kernel cannot grab (a FIFO or terminal a test feeds) is read all
// the same.
void grab(int fd)
{
    if (fd >= 0)
        (void)::ioctl(fd, EVIOCGRAB, 1);
}

// The scan's row of the thread option table serves every reader too.
constexpr const char* c_scanThread = "startScanDevicesThread";

// A reader named after its device's path; the kernel keeps 15 characters of
// a thread's name, and the end of a path says most.
NamedThread readerThread(const std::string& path, std::function<void()> body)
{
    NamedThread thread(path.c_str(), c_scanThread, LogCat::Input, std::move(body));
    if (thread.started() && path.size() > 15)
        ::pthread_setname_np(static_cast<pthread_t>(thread.tid()), path.substr(path.size() - 15).c_str());
    return thread;
}

} // namespace

USBInputManager::USBInputManager()
    : InputManager(nullptr)
{
}

USBInputManager::~USBInputManager()
{
    stop();
}

void USBInputManager::startScanDevicesThread()
{
    std::lock_guard lock(m_scanMutex);
    if (m_scanThread.started() || m_stopping)
        return;
    m_scanThread = NamedThread(c_scanThread, LogCat::Input, [this] { scanDevices(); });
}

void USBInputManager::stop()
{
    {
        std::lock_guard lock(m_scanMutex);
        m_stopping = true;
    }
    m_scanWake.notify_all();
    m_scanThread.join();
    std::list<std::unique_ptr<Reader>> readers;
    {
        std::lock_guard lock(m_listMutex);
        readers.swap(m_readers);
    }
    for (auto& reader : readers)
        stopReader(*reader);
    for (auto& reader : readers)
        reader->thread.join();
    stopTouch();
}

void USBInputManager::stopReader(Reader& reader)
{
    std::lock_guard lock(reader.mutex);
    if (!reader.handler)
        return;
    if (reader.kind == Kind::Keyboard)
        static_cast<USBKeyboardHandler*>(reader.handler.get())->stop();
    else if (reader.kind == Kind::Mouse)
        static_cast<USBMouseHandler*>(reader.handler.get())->stop();
}

void USBInputManager::setDeviceInUse(int number, bool inUse)
{
    if (number < 0 || number >= c_maxDevices)
        return;
    std::lock_guard lock(m_deviceMutex);
    m_deviceInUse[static_cast<size_t>(number)] = inUse;
}

bool USBInputManager::deviceInUse(int number) const
{
    if (number < 0 || number >= c_maxDevices)
        return false;
    std::lock_guard lock(m_deviceMutex);
    return m_deviceInUse[static_cast<size_t>(number)];
}

USBInputManager::Kind USBInputManager::classifyByName(const std::string& name)
{
    const std::string text = lower(name);
    for (const NameRule& rule : c_nameRules)
        if (text.find(lower(rule.part)) != std::string::npos)
            return rule.kind;
    return Kind::None;
}

int USBInputManager::keyboardCount() const
{
    std::lock_guard lock(m_listMutex);
    return static_cast<int>(std::count_if(m_readers.begin(), m_readers.end(),
        [](const auto& r) { return r->kind == Kind::Keyboard && !r->done.load(); }));
}

int USBInputManager::mouseReaderCount() const
{
    std::lock_guard lock(m_listMutex);
    return static_cast<int>(std::count_if(
        m_readers.begin(), m_readers.end(), [](const auto& r) { return r->kind == Kind::Mouse && !r->done.load(); }));
}

void USBInputManager::scanDevices()
{
    for (;;) {
        scanOnce();
        std::unique_lock lock(m_scanMutex);
        if (m_scanWake.wait_for(lock, std::chrono::milliseconds(c_scanPauseMs), [this] { return m_stopping; }))
            return;
    }
}

void USBInputManager::scanOnce()
{
    reapFinished();
    reapTouch();
    for (int n = 0; n < c_maxDevices; ++n) {
        {
            std::lock_guard lock(m_scanMutex);
            if (m_stopping)
                return;
        }
        if (deviceInUse(n))
            continue;
        const std::string path = c_devicePrefix + std::to_string(n);
        // Non-blocking: a FIFO under a system root has no writer to wait for.
        int fd = ::open(kvSysPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        setDeviceInUse(n, true);
        clearTouchDriverFailed();
        const Kind kind = classify(fd, n);
        ::close(fd);
        if (kind != Kind::None) {
            assignHandler(kind, path, n);
        } else {
            // A device of no class is looked at again on every pass.
            setDeviceInUse(n, false);
        }
    }
}

USBInputManager::Kind USBInputManager::classify(int fd, int number)
{
    EventDeviceInfo info(fd, number);
    const std::string path = c_devicePrefix + std::to_string(number);
    if (auto name = info.name()) {
        Kind kind = classifyByName(*name);
        if (kind != Kind::None) {
            Logger::Instance()->Log(
                LogCat::Input, LogLevel::Info, "Device: %s classified by device name", path.c_str());
            return kind;
        }
    }
    if (anyBit(info.bits(EventDeviceInfo::Bits::Relative, 15)))
        return Kind::Mouse;
    if (auto keys = info.bits(EventDeviceInfo::Bits::Key, 767); keys && ((*keys)[0] & 0x11))
        return Kind::Keyboard;
    if (anyBit(info.bits(EventDeviceInfo::Bits::Absolute, 63)))
        return Kind::Touch;
    return Kind::None;
}

void USBInputManager::assignHandler(Kind kind, const std::string& path, int number)
{
    if (kind == Kind::Touch) {
        assignTouchHandler(path, number);
        return;
    }
    auto reader = std::make_unique<Reader>();
    reader->number = number;
    reader->kind = kind;
    if (kind == Kind::Mouse) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Info, "Assigning MouseHandler for %s", path.c_str());
        auto mouse = std::make_unique<USBMouseHandler>();
        mouse->setDeviceNumber(number);
        mouse->openDevice(path.c_str());
        grab(mouse->getDeviceFd());
        reader->handler = std::move(mouse);
    } else {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Info, "Assigning KeyboardHandler for %s", path.c_str());
        auto keyboard = std::make_unique<USBKeyboardHandler>();
        keyboard->setDeviceNumber(number);
        keyboard->openDevice(path.c_str());
        grab(keyboard->getDeviceFd());
        reader->handler = std::move(keyboard);
    }
    Reader* raw = reader.get();
    std::lock_guard lock(m_listMutex);
    m_readers.push_back(std::move(reader));
    raw->thread = readerThread(path, [this, raw] { runReader(raw); });
}

void USBInputManager::assignTouchHandler(const std::string& path, int number)
{
    Logger::Instance()->Log(LogCat::Input, LogLevel::Info, "Assigning TouchHandler for %s", path.c_str());
    auto* touch = new USBTouchHandler(path);
    touch->setDeviceNumber(number);
    touch->open();
    // The manager reads one touch screen: the one before (plugged in
    // earlier, still there) ends first, and its number stays in use so that
    // the two do not take turns.
    stopTouch();
    setTouchHandler(touch);
    startTouch();
}

void USBInputManager::reapTouch()
{
    auto* touch = dynamic_cast<USBTouchHandler*>(getTouchHandler());
    if (!touch || !touch->threadEnded())
        return;
    const int number = touch->deviceNumber();
    stopTouch();
    setTouchHandler(nullptr);
    setDeviceInUse(number, false);
}

void USBInputManager::runReader(Reader* reader)
{
    InputHandler* handler = reader->handler.get();
    if (reader->kind == Kind::Mouse) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Info, "USBInputManager::runMouseHandler");
        for (int i = 0; i < 100 && !handler->homePointer(); ++i) { }
        static_cast<USBMouseHandler*>(handler)->configure(1);
    }
    while (handler->readData()) { }
    const char* what = reader->kind == Kind::Mouse ? "mouse" : "keyboard";
    Logger::Instance()->Log(
        LogCat::Input, LogLevel::Info, "Deleting %s handler @ %lX", what, reinterpret_cast<unsigned long>(handler));
    // The handler goes at once (a mouse posts its last release, the device
    // closes); the thread itself is joined by the next pass or the stop.
    {
        std::lock_guard lock(reader->mutex);
        reader->handler.reset();
    }
    setDeviceInUse(reader->number, false);
    reader->done.store(true);
}

void USBInputManager::reapFinished()
{
    std::list<std::unique_ptr<Reader>> finished;
    {
        std::lock_guard lock(m_listMutex);
        for (auto it = m_readers.begin(); it != m_readers.end();) {
            if ((*it)->done.load()) {
                finished.push_back(std::move(*it));
                it = m_readers.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& reader : finished)
        reader->thread.join();
}
