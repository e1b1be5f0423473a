#include "base/ThreadInfo.h"

#include "base/Logger.h"
#include "kv/CKvThread.h"

#include <algorithm>
#include <pthread.h>

namespace {

struct BuiltIn {
    const char* name;
    int priority;
    uint32_t stackSize;
};

constexpr BuiltIn c_builtIn[] = {
    { "PHAL", 150, 10000 },
    { "VORPLontalkRX", 99, 10000 },
    { "VORPLontalkTX", 98, 10000 },
    { "VORPLontalkHost", 100, 10000 },
    { "VORPMessageManager", 101, 15000 },
    { "VORPTCPTx", 98, 10000 },
    { "VORPTCPRx", 99, 10000 },
    { "TCPListenConnector", 100, 10000 },
    { "UDPAutoConnector", 100, 10000 },
    { "VORPUDPTx", 98, 10000 },
    { "VORPUDPRx", 99, 10000 },
    { "Telnet", 190, 10000 },
    { "TelnetServer", 55, 10000 },
    { "TelnetCleanup", 54, 10000 },
};

constexpr const char* c_inherited[] = {
    "PanelLevel",
    "EventLoop",
    "GraphicDraw",
    "ImageBroker",
    "TcpRequestRx",
    "CalibratedTouchHandler",
    "PassThrough",
    "PanelTouchThread",
    "TimerThread",
    "SoundManager",
    "startScanDevicesThread",
    "RfbTcpTx",
    "RfbTcpRx",
    "VpcManager",
    "SrfbGraphic",
    "tSrfbServer",
    "SrfbTcpRx",
    "SipKernelThread",
    "SipAudioRX",
    "SipAudioTX",
    "VoIPSetupTeardown",
    "VoIPWakeup",
    "VoIPCtrlAndRX",
    "VoIPTx",
    "CMediaStream",
    "CMediaStreamManagement",
    "BorderPreCache",
    "SensorDownload",
    "IntercomMain",
    "IntercomRx",
    "IntercomTx",
    "fnsRTPSource",
    "StreamSync",
    "ThermalMonitor",
    "VideoOutputMon",
    "RawUsbDeviceManager",
    "RawUsbDeviceInputHandler",
    "AvriEnqueue",
    "PeriodicSystemCheck",
    "VorpScannerThread",
    "SubpageLayoutThread",
    "LoggerSignal",
    "GSTMsgQ",
};

// The built-in figures (10000) were made for detached threads, which only
// report them: a joinable thread that formats output overflows so small a
// stack. A figure below the layer's own default is raised to it.
constexpr uint32_t c_leastJoinableStack = 65536;

// The stack of a thread whose attributes set none.
size_t defaultStackSize()
{
    pthread_attr_t attr;
    size_t size = 0;
    if (pthread_getattr_default_np(&attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    return size;
}

// The stack a joinable thread runs on; it is read before the join, while the
// thread's handle is still valid.
size_t stackSizeOf(KvTid tid)
{
    pthread_attr_t attr;
    size_t size = 0;
    if (tid != KV_NO_THREAD && pthread_getattr_np(static_cast<pthread_t>(tid), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    return size;
}

} // namespace

ThreadInfo* ThreadInfo::instance()
{
    static ThreadInfo* _instance = new ThreadInfo;
    return _instance;
}

ThreadInfo::ThreadInfo()
    : m_default("Default", -1, 0)
{
    for (const BuiltIn& row : c_builtIn)
        addOption(row.name, row.priority, row.stackSize);
    for (const char* name : c_inherited)
        addOption(name, -1, 0);
}

ThreadInfo::~ThreadInfo() = default;

const ThreadOption& ThreadInfo::getOption(std::string_view name) const
{
    auto it = m_options.find(name);
    return it != m_options.end() && it->second ? *it->second : m_default;
}

void ThreadInfo::addOption(std::string_view name, int priority, uint32_t stackSize)
{
    if (m_options.find(name) == m_options.end())
        m_options.emplace(std::string(name), std::make_unique<ThreadOption>(name, priority, stackSize));
}

bool ThreadInfo::setOption(std::string_view name, int priority, uint32_t stackSize)
{
    auto it = m_options.find(name);
    if (it == m_options.end()) {
        addOption(name, priority, stackSize);
        return false;
    }
    if (!it->second) {
        it->second = std::make_unique<ThreadOption>(name, priority, stackSize);
        return false;
    }
    it->second->set(priority, stackSize);
    return true;
}

void ThreadInfo::dumpThreadInfo() const
{
    for (const auto& [name, option] : m_options)
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Info,
            "ThreadInfo::dumpThreadInfo: Thread[%s], priority[%d], stack size[%d]", name.c_str(), option->priority(),
            static_cast<int>(option->stackSize()));
}

// A failed spawn is not logged as a start: the layer reports it.
void ThreadInfo::logStarted(const char* name, KvTid tid, int priority, size_t stackSize, int category) const
{
    if (tid == KV_NO_THREAD)
        return;
    Logger::Instance()->Log(category, LogLevel::Info, "Started thread[%s], tid[%lu], priority[%d], stack size[%d]",
        name, tid, priority, static_cast<int>(stackSize));
}

KvTid ThreadInfo::spawnThread(
    const char* name, int category, KvThreadEntry entry, KvArg a0, KvArg a1, KvArg a2, const char* optionName) const
{
    const char* row = optionName ? optionName : name;
    const ThreadOption& option = getOption(row ? row : "");
    KvTid tid = kvThreadSpawn(name, option.priority(), static_cast<int>(option.stackSize()), entry, a0, a1, a2);
    logStarted(name, tid, option.priority(), defaultStackSize(), category);
    return tid;
}

KvTid ThreadInfo::spawnJoinableThread(
    const char* name, int category, KvThreadEntry entry, KvArg a0, const char* optionName) const
{
    const char* row = optionName ? optionName : name;
    const ThreadOption& option = getOption(row ? row : "");
    KvTid tid = KV_NO_THREAD;
    if (option.stackSize() != 0) {
        const uint32_t stack = std::max(option.stackSize(), c_leastJoinableStack);
        tid = kvThreadSpawnJoinable(name, option.priority(), static_cast<int>(stack), entry, a0);
    } else {
        pthread_attr_t attr; // joinable, the default stack
        if (pthread_attr_init(&attr) == 0) {
            tid = kvThreadSpawnWithAttr(name, option.priority(), &attr, entry, a0);
            pthread_attr_destroy(&attr);
        }
    }
    logStarted(name, tid, option.priority(), stackSizeOf(tid), category);
    return tid;
}

void ThreadInfo::startThread(CKvThread& thread, const char* name, int category) const
{
    const ThreadOption& option = getOption(name ? name : "");
    thread.start(name, option.priority(), static_cast<int>(option.stackSize()));
    logStarted(name, thread.tid(), option.priority(), defaultStackSize(), category);
}
