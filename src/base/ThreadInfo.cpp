#include "base/ThreadInfo.h"

#include "base/Logger.h"
#include "kv/CKvThread.h"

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
};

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

void ThreadInfo::logStarted(const char* name, KvTid tid, const ThreadOption& option, int category) const
{
    Logger::Instance()->Log(category, LogLevel::Info, "Started thread[%s], tid[%lu], priority[%d], stack size[%d]",
        name, tid, option.priority(), static_cast<int>(option.stackSize()));
}

KvTid ThreadInfo::spawnThread(const char* name, int category, KvThreadEntry entry, KvArg a0, KvArg a1, KvArg a2) const
{
    const ThreadOption& option = getOption(name ? name : "");
    KvTid tid = kvThreadSpawn(name, option.priority(), static_cast<int>(option.stackSize()), entry, a0, a1, a2);
    logStarted(name, tid, option, category);
    return tid;
}

KvTid ThreadInfo::spawnJoinableThread(const char* name, int category, KvThreadEntry entry, KvArg a0) const
{
    const ThreadOption& option = getOption(name ? name : "");
    KvTid tid = KV_NO_THREAD;
    pthread_attr_t attr; // joinable, the default stack
    if (pthread_attr_init(&attr) == 0) {
        tid = kvThreadSpawnWithAttr(name, option.priority(), &attr, entry, a0);
        pthread_attr_destroy(&attr);
    }
    logStarted(name, tid, option, category);
    return tid;
}

void ThreadInfo::startThread(CKvThread& thread, const char* name, int category) const
{
    const ThreadOption& option = getOption(name ? name : "");
    thread.start(name, option.priority(), static_cast<int>(option.stackSize()));
    logStarted(name, thread.tid(), option, category);
}
